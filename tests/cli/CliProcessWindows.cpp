// CliProcess on Windows: CreateProcessW, pipes read by one thread each, and the exit code of
// the process.
#include "CliProcess.h"

#include "WindowsProcess.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include <windows.h>

namespace {

HANDLE inheritable(const std::wstring& name, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a child's stream");
    return file;
}

// A pipe whose write end the child inherits; the read end stays here.
void makePipe(HANDLE& readEnd, HANDLE& writeEnd) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("pipe failed");
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
}

void readAll(HANDLE pipe, std::string& into) {
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        into.append(buffer, got);
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& arguments, const std::string& stdoutFile,
                       int stderrFd, int stdinFd) {
    if (stderrFd >= 0 || stdinFd >= 0)
        throw std::logic_error("no descriptors to pass down on Windows");
    HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (stdoutFile.empty())
        makePipe(outRead, outWrite);
    else
        outWrite = inheritable(WideText(stdoutFile), GENERIC_WRITE, CREATE_ALWAYS);
    makePipe(errRead, errWrite);

    std::wstring commandLine = WindowsCommandLine(BYTEREPLACE_CLI_PATH, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    for (HANDLE end : {in, outWrite, errWrite})
        ::CloseHandle(end);
    FOut = reinterpret_cast<intptr_t>(outRead);
    FErr = reinterpret_cast<intptr_t>(errRead);
    if (!started) throw std::runtime_error("cannot start " BYTEREPLACE_CLI_PATH);
    ::CloseHandle(process.hThread);
    FPid = reinterpret_cast<intptr_t>(process.hProcess);
}

CliProcess::~CliProcess() {
    auto* process = reinterpret_cast<HANDLE>(FPid);
    if (!FWaited && process != nullptr && FPid != -1) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, INFINITE);
    }
    for (intptr_t end : {FOut, FErr, FPid})
        if (end != -1 && end != 0) ::CloseHandle(reinterpret_cast<HANDLE>(end));
}

CliResult CliProcess::Wait() {
    CliResult result;
    // Both pipes at once: a child that fills one while the other is read would never end.
    std::thread outReader;
    if (FOut != 0 && FOut != -1)
        outReader = std::thread(readAll, reinterpret_cast<HANDLE>(FOut), std::ref(result.out));
    readAll(reinterpret_cast<HANDLE>(FErr), result.err);
    if (outReader.joinable()) outReader.join();
    auto* process = reinterpret_cast<HANDLE>(FPid);
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    FWaited = true;
    result.status = static_cast<int>(code);
    return result;
}

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& stdoutFile) {
    CliProcess process(arguments, stdoutFile);
    return process.Wait();
}

std::vector<std::string> WithWindowTable(std::vector<std::string> arguments) {
    std::vector<std::string> all{"-p", "Bonjour", "-r", "Salut les coains",
                                 "-p", "chien",   "-r", "loup"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

CliResult RunCliWithInput(const std::vector<std::string>& arguments, const std::string& input) {
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr,
           errRead = nullptr, errWrite = nullptr;
    makePipe(outRead, outWrite);
    makePipe(errRead, errWrite);
    // Here the write end stays, the child inherits the read end.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!::CreatePipe(&inRead, &inWrite, &inherit, 0)) throw std::runtime_error("pipe failed");
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine = WindowsCommandLine(BYTEREPLACE_CLI_PATH, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    for (HANDLE end : {inRead, outWrite, errWrite})
        ::CloseHandle(end);
    if (!started) throw std::runtime_error("cannot start " BYTEREPLACE_CLI_PATH);
    ::CloseHandle(process.hThread);
    CliResult result;
    std::thread writer([&] {
        DWORD put = 0;
        for (std::size_t done = 0; done < input.size(); done += put)
            if (!::WriteFile(
                    inWrite, input.data() + done,
                    static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 1 << 20)), &put,
                    nullptr))
                break;
        ::CloseHandle(inWrite);
    });
    std::thread outReader(readAll, outRead, std::ref(result.out));
    readAll(errRead, result.err);
    outReader.join();
    writer.join();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    result.status = static_cast<int>(code);
    return result;
}
