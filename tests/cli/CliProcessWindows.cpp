// CliProcess on Windows: CreateProcessW, pipes read by one thread each, and the exit code of
// the process.
#include "CliProcess.h"

#include "WindowsProcess.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include <windows.h>

namespace {

// InheritableFile reports failure with INVALID_HANDLE_VALUE; here that becomes an exception, so no
// child is started with a bad stream.
HANDLE inheritable(const std::wstring& name, DWORD access, DWORD disposition) {
    HANDLE file = InheritableFile(name, access, disposition);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a child's stream");
    return file;
}

// A pipe whose write end the child inherits; the read end stays here.
void makePipe(HANDLE& readEnd, HANDLE& writeEnd) {
    // TRUE makes both ends inheritable, so the flag is taken off the read end right after. A child
    // that held it too would keep the pipe alive after this process had closed its own copy.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) throw std::runtime_error("pipe failed");
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
}

// Returns when ReadFile fails, which for a pipe happens once the last write end is closed. A write
// end left open in this process would therefore keep it waiting after the child has ended.
void readAll(HANDLE pipe, std::string& into) {
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        into.append(buffer, got);
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& arguments, const std::string& stdoutFile,
                       int stderrFd, int stdinFd) {
    // Checked before a handle is opened, so this refusal leaves nothing to close.
    if (stderrFd >= 0 || stdinFd >= 0)
        throw std::logic_error("no descriptors to pass down on Windows");
    HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    // outRead stays null when a file takes standard output. FOut is then 0, for which Wait starts
    // no reader and the destructor closes nothing.
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (stdoutFile.empty())
        makePipe(outRead, outWrite);
    else
        outWrite = inheritable(WideText(stdoutFile), GENERIC_WRITE, CREATE_ALWAYS);
    makePipe(errRead, errWrite);

    HANDLE process = StartWindowsProcess(BYTEREPLACE_CLI_PATH, arguments, in, outWrite, errWrite);
    FOut = reinterpret_cast<intptr_t>(outRead);
    FErr = reinterpret_cast<intptr_t>(errRead);
    if (process == nullptr) throw std::runtime_error("cannot start " BYTEREPLACE_CLI_PATH);
    FPid = reinterpret_cast<intptr_t>(process);
}

CliProcess::~CliProcess() {
    auto* process = reinterpret_cast<HANDLE>(FPid);
    // TerminateProcess only begins the end of the process. The wait makes sure the child is gone
    // before the caller goes on, for example to remove its folder.
    if (!FWaited && process != nullptr && FPid != -1) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, INFINITE);
    }
    // After Wait FPid is -1, so the process handle is not closed a second time here.
    for (intptr_t end : {FOut, FErr, FPid})
        if (end != -1 && end != 0) ::CloseHandle(reinterpret_cast<HANDLE>(end));
}

CliResult CliProcess::Wait() {
    CliResult result;
    // Both pipes at once: a child that fills one while the other is read would never end.
    std::thread outReader;
    if (FOut != 0 && FOut != -1)
        outReader = std::thread(readAll, reinterpret_cast<HANDLE>(FOut), std::ref(result.out));
    // Standard error is read on this thread and needs no check, as the constructor makes its pipe
    // in every case. The exit code is asked for after both reads, because a child blocked on a
    // full pipe would not exit.
    readAll(reinterpret_cast<HANDLE>(FErr), result.err);
    if (outReader.joinable()) outReader.join();
    result.status = WaitForWindowsProcess(reinterpret_cast<HANDLE>(FPid));
    FPid = -1; // closed
    FWaited = true;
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

// The constructor takes no descriptor for standard input here, so the three pipes and the start
// are done by hand, with readAll shared.
CliResult RunCliWithInput(const std::vector<std::string>& arguments, const std::string& input) {
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr,
           errRead = nullptr, errWrite = nullptr;
    makePipe(outRead, outWrite);
    makePipe(errRead, errWrite);
    // Here the write end stays, the child inherits the read end.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!::CreatePipe(&inRead, &inWrite, &inherit, 0)) throw std::runtime_error("pipe failed");
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    HANDLE process =
        StartWindowsProcess(BYTEREPLACE_CLI_PATH, arguments, inRead, outWrite, errWrite);
    if (process == nullptr) throw std::runtime_error("cannot start " BYTEREPLACE_CLI_PATH);
    CliResult result;
    // A thread of its own feeds the child, which may fill its output pipes before it has read
    // everything. A call offers at most 1 MiB, so the size fits a DWORD: 2.5 MiB go as 1, 1 and
    // 0.5. When a write fails the loop stops, and the handle is closed either way, which ends the
    // child's input.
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
    // Both threads use locals of this function by reference, so they are joined before it returns.
    writer.join();
    result.status = WaitForWindowsProcess(process);
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    return result;
}
