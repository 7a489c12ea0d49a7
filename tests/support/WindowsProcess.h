// Windows only: child processes for the tests that start programs (CreateProcessW).
#pragma once

#include <string>
#include <vector>

// UTF-8 to UTF-16.
std::wstring WideText(const std::string& text);
// A command line that CommandLineToArgvW splits back into the program and its arguments.
std::wstring WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);
// Runs program with its standard input on NUL, its standard output on NUL and its standard
// error in errorsFile; returns the exit code, or -1 when it could not be started.
int RunWindowsProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& errorsFile);
