// measure-run: runs one command and records its wall time and peak memory, so the benchmark
// script needs neither GNU time nor a shell between it and the command measured.
//
//   measure-run [--sync FILE] RESULT COMMAND [ARG]...
//
// --sync: once the command has ended, FILE is flushed to the disk (fsync) and the time that
// takes is counted, for references that should pay the flush the engine pays.
// The command inherits the standard streams. RESULT receives one line:
// "<wall seconds> <peak resident KiB> <exit status>". measure-run exits with the command's
// status (128 + signal when a signal ended it).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* syncName = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "--sync") == 0) {
        syncName = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure-run [--sync FILE] RESULT COMMAND [ARG]...\n");
        return 2;
    }
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("measure-run: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "measure-run: %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("measure-run: wait4");
            return 2;
        }
    }
    if (syncName != nullptr) {
        const int fd = open(syncName, O_WRONLY);
        if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) {
            std::fprintf(stderr, "measure-run: sync %s: %s\n", syncName, std::strerror(errno));
            return 2;
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds =
        static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::FILE* result = std::fopen(argv[1], "w");
    if (result == nullptr) {
        std::fprintf(stderr, "measure-run: %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    std::fprintf(result, "%.6f %ld %d\n", seconds, usage.ru_maxrss, code);
    if (std::fclose(result) != 0) return 2;
    return code;
}
