// Inside the Win32 implementation: UTF-8 names to the wide API and back, Win32 errors as
// errno values, so that messages read as they do on POSIX, and the handle behind a C stream.
#pragma once

#include <cstdio>
#include <string>

#include <windows.h>

// A UTF-8 name for the wide API. Long names (beyond MAX_PATH) get the \\?\ prefix on their
// full path, so they open without the system's long-path setting.
std::wstring WideName(const std::string& name);
// UTF-16 to UTF-8, for arguments and system texts.
std::string Utf8Text(const wchar_t* text, int length = -1);
// The nearest errno value for a Win32 error code.
int ErrnoFromWin32(DWORD error);
// errno set from GetLastError(); returns the errno value.
int SetErrnoFromLastError();
// The system's handle behind a C stream (stdout, stderr), or INVALID_HANDLE_VALUE.
HANDLE StreamHandle(std::FILE* stream);
