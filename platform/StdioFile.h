// C streams on named files, with UTF-8 names on every system, and the few file facts the
// command-line program asks for by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// fopen with a UTF-8 name, in binary mode and not inherited by child processes; null with
// errno set on failure.
std::FILE* OpenStdioFile(const std::string& name, const char* mode);

// The name of the device that takes every byte and keeps none: /dev/null, NUL.
const char* NullDeviceName();

// The size of the named file (or block device) in bytes, 0 when it has none or cannot be read.
int64_t NamedFileSize(const std::string& name);

// Writes to a stream only this thread uses, without the per-call lock; both return what the
// stdio calls they stand for return.
std::size_t WriteUnlocked(const void* bytes, std::size_t count, std::FILE* stream);
int PutUnlocked(int c, std::FILE* stream);
