// Windows only: child processes for the tests that start programs (CreateProcessW).
#pragma once

#include <string>
#include <vector>

// UTF-8 to UTF-16.
std::wstring WideText(const std::string& text);
// A command line that CommandLineToArgvW splits back into the program and its arguments.
std::wstring WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);
// A file or device that a child inherits, shared for reading and writing; INVALID_HANDLE_VALUE
// when it cannot be opened.
void* InheritableFile(const std::wstring& name, unsigned long access, unsigned long disposition);
// Starts program with the three handles as its standard streams, and closes them here (the
// child has its own copies). Returns the process handle, or nullptr when it could not start.
void* StartWindowsProcess(const std::string& program, const std::vector<std::string>& args,
                          void* in, void* out, void* err);
// Waits for the process to end, closes its handle and returns its exit code.
int WaitForWindowsProcess(void* process);
// Runs program with its standard input on NUL, its standard output on NUL and its standard
// error in errorsFile; returns the exit code, or -1 when it could not be started.
int RunWindowsProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& errorsFile);
