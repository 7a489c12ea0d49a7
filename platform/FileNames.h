// File-name helpers: existence tests, file identity and extension split, on byte-string
// names, and one more name for a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// True only when an entry of that name exists and is not a folder.
bool FileExists(const std::string& name);
// True only when an entry of that name exists and is a folder.
bool FolderExists(const std::string& name);
// True only when the name reaches a regular file, through symbolic links if need be.
bool RegularFileExists(const std::string& name);
// True when both names reach one existing file, however they are spelt: another path to it
// ("./", ".."), a relative name against the current folder, a symbolic or a hard link.
bool SameFile(const std::string& first, const std::string& second);

// The file a name reaches, through symbolic links, as a pair that two names of one file share
// (device and inode, or volume serial and file index); nullopt when it cannot be looked at.
std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& name);

// Gives `name` to the file `existing` reaches, as a hard link, replacing in one step the file
// `name` had (through a hidden name beside it for an instant). Raises EWriteError naming
// `name` when it cannot.
void LinkOver(const std::string& existing, const std::string& name);

// The extension of a name: from the last dot to the end, provided no folder delimiter
// ('/', '\\') or drive delimiter (':') comes after that dot; otherwise empty.
std::string ExtractFileExt(const std::string& name);
