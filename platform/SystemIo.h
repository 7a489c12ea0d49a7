// The few system calls the file streams and the scratch file make, behind replaceable
// function pointers.
// Production code never touches this table; tests swap entries to inject I/O faults
// (a full disk on the Nth write, short writes, read errors, failing syncs, a file system
// without nameless files, a failing rename) without LD_PRELOAD or special files.
#pragma once

#include <sys/types.h>

struct SystemIo {
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    // The output's new file (nameless or hidden) is made with this, and takes its name with
    // the two after it.
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
};

// The table in use. Tests may assign entries and must restore them with ResetSystemIo().
SystemIo& CurrentSystemIo();
void ResetSystemIo();
