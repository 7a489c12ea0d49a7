// Preloaded into bytereplace-cli by a test: closing the stream of the file named by
// $BYTEREPLACE_FAIL_CLOSE closes it, then reports EIO, as NFS or a full quota may report an
// error only when a file is closed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

extern "C" int fclose(std::FILE* stream) {
    using Close = int (*)(std::FILE*);
    static const Close realClose = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "fclose"));
    const char* failing = std::getenv("BYTEREPLACE_FAIL_CLOSE");
    bool fail = false;
    if (failing != nullptr && stream != nullptr) {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(::fileno(stream));
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        fail = length > 0 && std::string(target, static_cast<std::size_t>(length)) == failing;
    }
    const int result = realClose(stream);
    if (!fail) return result;
    errno = EIO;
    return EOF;
}
