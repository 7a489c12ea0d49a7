/*
 * Starts child processes with redirected standard streams and collects their exit codes.
 * RunWindowsProgram opens the three streams with InheritableFile and gives them to
 * StartWindowsProcess, which takes them over; the process handle it returns goes to
 * WaitForWindowsProcess, which closes it.
 */
#include "WindowsProcess.h"

#include <windows.h>

namespace {

// Backslashes are held back until the next character decides their number. Before a quote they are
// doubled and one more escapes the quote, so one backslash and a quote become three and a quote.
// Before other characters they stay as they are, and at the end they are doubled, or the last
// would escape the closing quote.
std::wstring quoted(const std::wstring& argument) {
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result.push_back(c);
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

} // namespace

std::wstring WideText(const std::string& text) {
    // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
    if (text.empty()) return {};
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          length);
    return result;
}

std::wstring WindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line = quoted(WideText(program));
    for (const std::string& argument : args)
        line += L" " + quoted(WideText(argument));
    return line;
}

HANDLE InheritableFile(const std::wstring& name, DWORD access, DWORD disposition) {
    // TRUE marks the handle as inheritable; without it the child would not get the handle,
    // although CreateProcessW is told to pass handles on.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE StartWindowsProcess(const std::string& program, const std::vector<std::string>& args,
                           HANDLE in, HANDLE out, HANDLE err) {
    // A local copy, because CreateProcessW may write into the command line it is given.
    std::wstring commandLine = WindowsCommandLine(program, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // Under wine with every core busy, a start now and then fails with nothing wrong in the
    // program or its arguments; a program that cannot start fails every try.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) ::Sleep(200);
        started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &process);
    }
    // Closed only after the last try, since each try needs them, and also when none succeeded. The
    // three must be different handles, or one would be closed twice.
    for (HANDLE end : {in, out, err})
        if (end != nullptr && end != INVALID_HANDLE_VALUE) ::CloseHandle(end);
    if (!started) return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

int WaitForWindowsProcess(HANDLE process) {
    ::WaitForSingleObject(process, INFINITE);
    // Read after the wait, because a process still running reports STILL_ACTIVE instead of its
    // exit code.
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<int>(code);
}

int RunWindowsProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& errorsFile) {
    HANDLE process =
        StartWindowsProcess(program, args, InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING),
                            InheritableFile(L"NUL", GENERIC_WRITE, OPEN_EXISTING),
                            InheritableFile(WideText(errorsFile), GENERIC_WRITE, CREATE_ALWAYS));
    return process == nullptr ? -1 : WaitForWindowsProcess(process);
}
