// The few system calls the file streams and the scratch file make, behind replaceable
// function pointers.
// Production code never touches this table; tests swap entries to inject I/O faults
// (a full disk on the Nth write, short writes, read errors, failing syncs, a file system
// without nameless files, a failing rename) without LD_PRELOAD or special files. Every entry
// reports a failure as -1 with the reason in errno (on Windows the system's error mapped to
// the nearest errno value).
#pragma once

#include "FileHandle.h"

#include <cstddef>
#include <cstdint>

#include <sys/types.h>

struct SystemIo {
    ssize_t (*read)(FileHandle file, void* buffer, size_t count);
    ssize_t (*write)(FileHandle file, const void* buffer, size_t count);
    int (*fsync)(FileHandle file);
    int (*close)(FileHandle file);
#ifdef _WIN32
    // The output's hidden new file takes the output's name with this (MoveFileExW).
    int (*rename)(const wchar_t* from, const wchar_t* to);
#else
    // The output's new file (nameless or hidden) is made with this, and takes its name with
    // the two after it.
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
    // Starts writing a range of a file to its device without waiting for it (a hint; a count
    // of 0: to the file's end).
    int (*writeBehind)(int file, int64_t from, int64_t count);
    // Writes every file of the file system holding `file` to its device (files rewritten in
    // place together: one call for the many, before each is synced on its own).
    int (*syncFileSystem)(int file);
    // The bytes of every program's files that wait to be written to their devices (Linux:
    // Dirty and Writeback of /proc/meminfo); -1 when the system does not say.
    int64_t (*unwrittenBytes)();
#endif
};

// The table in use. Tests may assign entries and must restore them with ResetSystemIo().
SystemIo& CurrentSystemIo();
void ResetSystemIo();
// The real calls, whatever the table holds now.
SystemIo RealSystemIo();
// The file position of an open file, -1 when it has none; for fault injection.
int64_t CurrentOffset(FileHandle file);
// True when the open file and the named one are the same file.
bool IsSameFile(FileHandle file, const char* name);
