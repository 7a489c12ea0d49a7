// The system's name for an open file: a descriptor on POSIX, a HANDLE on Windows.
#pragma once

#ifdef _WIN32
using FileHandle = void*;
// INVALID_HANDLE_VALUE
inline FileHandle const noFileHandle = reinterpret_cast<FileHandle>(-1);
#else
using FileHandle = int;
constexpr FileHandle noFileHandle = -1;
#endif
