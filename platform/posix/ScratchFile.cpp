/*
 * Provides temporary storage that leaves no name behind, read and written at given offsets.
 * OpenScratchFile asks for an unnamed file where the system has them and otherwise makes a named
 * one that it unlinks at once. The descriptor passes to a PosixScratchFile, which closes it when
 * destroyed, and the system then frees the space. Failures are reported by a false or null result
 * with a text, not by exceptions.
 */
#include "ScratchFile.h"

#include "SystemIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

ScratchFile::~ScratchFile() = default;

namespace {

// Reads and writes go through the system-call table, as the file streams' do, so the tests'
// fault injector reaches them; each transfer seeks to its offset first.
class PosixScratchFile : public ScratchFile {
  public:
    explicit PosixScratchFile(int descriptor) : fd(descriptor) {}
    ~PosixScratchFile() override { CurrentSystemIo().close(fd); }

    // One seek serves the whole transfer, as each partial write moves the descriptor on; offset is
    // advanced only to keep size. Ten bytes written at 100, the end of the file, in parts of 6 and
    // 4 raise size to 106 and then 110. After a failure, the parts already written stay counted.
    bool Write(uint64_t offset, const char* bytes, std::size_t count) override {
        if (count > 0 && !Seek(offset)) return Failed("could not be written", errno);
        while (count > 0) {
            const ssize_t done = CurrentSystemIo().write(fd, bytes, count);
            if (done < 0 && errno == EINTR) continue;
            // A write of 0 bytes sets no errno and trying again might never end, so it is reported
            // as a full device.
            if (done <= 0) return Failed("could not be written", done < 0 ? errno : ENOSPC);
            bytes += done;
            count -= static_cast<std::size_t>(done);
            offset += static_cast<uint64_t>(done);
            if (offset > size) size = offset;
        }
        return true;
    }

    bool Read(uint64_t offset, char* bytes, std::size_t count) override {
        if (count > 0 && !Seek(offset)) return Failed("could not be read", errno);
        while (count > 0) {
            const ssize_t done = CurrentSystemIo().read(fd, bytes, count);
            if (done < 0 && errno == EINTR) continue;
            // The end of the file before count bytes is a failure too: the caller gets all it
            // asked for or false.
            if (done <= 0) return Failed("could not be read", done < 0 ? errno : EIO);
            bytes += done;
            count -= static_cast<std::size_t>(done);
        }
        return true;
    }

    std::optional<Room> FreeSpace() const override {
        struct statvfs info {};
        if (::fstatvfs(fd, &info) != 0) return std::nullopt;
        // statvfs counts blocks in units of f_frsize; 1000 blocks of 4096 make 4096000 bytes.
        const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
        return Room{static_cast<uint64_t>(info.f_bavail) * unit,
                    static_cast<uint64_t>(info.f_blocks) * unit};
    }

  private:
    bool Seek(uint64_t offset) const {
        return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    }

    bool Failed(const char* what, int code) {
        error = std::string(what) + " (" + std::strerror(code) + ")";
        return false;
    }

    // Owned by this object. Reads and writes share its one position, so two transfers must not
    // overlap.
    int fd;
};

} // namespace

std::unique_ptr<ScratchFile> OpenScratchFile(const std::string& folder, std::string& error) {
    const std::string where = folder.empty() ? std::string("/tmp") : folder;
    int fd = -1;
#ifdef O_TMPFILE
    // A file that never has a name: nothing to remove, even after a crash.
    do {
        fd =
            CurrentSystemIo().openat(AT_FDCWD, where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return std::make_unique<PosixScratchFile>(fd);
    // Kept at once, because later calls may change errno.
    const int tmpfileError = errno;
    // Some file systems cannot make unnamed files; a named one removed at once will do.
    if (tmpfileError != EOPNOTSUPP && tmpfileError != EISDIR && tmpfileError != EINVAL) {
        error = "could not be created in " + where + " (" + std::strerror(tmpfileError) + ")";
        return nullptr;
    }
#endif
    // mkostemp writes the chosen name over the X's, and unlink below needs that result.
    std::string name = where + "/bytereplace-log.XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "could not be created in " + where + " (" + std::strerror(errno) + ")";
        return nullptr;
    }
    ::unlink(name.c_str());
    return std::make_unique<PosixScratchFile>(fd);
}
