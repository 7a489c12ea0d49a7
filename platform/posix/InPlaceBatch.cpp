#include "InPlaceBatch.h"

#include "Exceptions.h"
#include "SystemIo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace {

// A waiting output holds three descriptors (its new file, the file it replaces, its folder);
// the batch keeps clear of the limit by this many for everything else the process opens.
constexpr std::size_t descriptorsEach = 3;
constexpr rlim_t descriptorsKept = 64;
// Beyond this a batch saves nothing more worth its memory.
constexpr std::size_t largestBatch = 4096;
// A sync of a whole file system writes every program's unwritten bytes, not only the batch's:
// it beats a sync of each file while the others' bytes come to less than about this much per
// file (measured on 200 and 4096 new files: each file's own sync, its bytes sent on with the
// others' first, costs 15 to 30 us more than its share of one sync of the file system, about
// the time a disk takes to write 32 KiB).
constexpr int64_t othersBytesEach = 32 << 10;

std::size_t capacityFromLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur <= descriptorsKept ||
        limit.rlim_cur == RLIM_INFINITY)
        return limit.rlim_cur == RLIM_INFINITY ? largestBatch : 1;
    return std::clamp<std::size_t>((limit.rlim_cur - descriptorsKept) / descriptorsEach, 1,
                                   largestBatch);
}

using Identity = std::pair<dev_t, ino_t>;

// Linux reports the write errors of a whole file system to its sync since 5.8.
bool syncReportsErrors() {
    static const bool reports = [] {
        struct utsname names {};
        int major = 0, minor = 0;
        return ::uname(&names) == 0 && std::strcmp(names.sysname, "Linux") == 0 &&
               std::sscanf(names.release, "%d.%d", &major, &minor) == 2 &&
               (major > 5 || (major == 5 && minor >= 8));
    }();
    return reports;
}

} // namespace

InPlaceBatch::InPlaceBatch() : FCapacity(capacityFromLimit()) {}

std::vector<InPlaceBatch::Outcome> InPlaceBatch::PublishAll() {
    std::vector<Pending> pending = std::exchange(FPending, {});
    std::vector<Outcome> outcomes(pending.size());
    SystemIo& io = CurrentSystemIo();

    // Every file system with more than one new file is written out in one call, through the
    // first of them: a sync that reports every write error on the file system since that file
    // was made, so none of them needs a sync of its own. Where it fails, or the system's call
    // reports nothing (Linux before 5.8), each file's own sync decides.
    std::map<dev_t, std::vector<std::size_t>> byFileSystem;
    std::vector<bool> synced(pending.size(), false);
    int64_t ownBytes = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        struct stat info {};
        const FileHandle handle = pending[i].output->NewFileHandle();
        if (handle != noFileHandle && ::fstat(handle, &info) == 0) {
            byFileSystem[info.st_dev].push_back(i);
            ownBytes += info.st_size;
        }
    }
    // While other programs have much waiting (one writing a lot), that sync would wait for all
    // of it: each file is synced on its own instead, its bytes sent to the device first with
    // every other's, so that the file system commits them together and the later syncs find
    // little left.
    const int64_t waiting = io.unwrittenBytes();
    const bool othersWriting =
        waiting < 0 || waiting - ownBytes > othersBytesEach * static_cast<int64_t>(pending.size());
    for (const auto& [device, outputs] : byFileSystem)
        if (outputs.size() > 1 && !othersWriting &&
            io.syncFileSystem(pending[outputs.front()].output->NewFileHandle()) == 0 &&
            syncReportsErrors())
            for (const std::size_t i : outputs)
                synced[i] = true;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const FileHandle handle = pending[i].output->NewFileHandle();
        if (!synced[i] && handle != noFileHandle) io.writeBehind(handle, 0, 0);
    }

    std::vector<const TFileStream*> published;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        outcomes[i] = PublishOne(pending[i], synced[i], true);
        if (outcomes[i].published) published.push_back(pending[i].output.get());
    }

    // Each folder once, after the last name in it: the names made durable. As with a single
    // output, the files are in place whatever this says.
    std::set<Identity> folders;
    for (const TFileStream* output : published) {
        struct stat info {};
        const FileHandle folder = output->FolderHandle();
        if (folder != noFileHandle && ::fstat(folder, &info) == 0 &&
            folders.insert({info.st_dev, info.st_ino}).second)
            io.fsync(folder);
    }
    for (Pending& p : pending) {
        try {
            p.output->Close();
        } catch (const Exception&) {
            // Published or discarded by now: closing reports nothing that matters.
        }
    }
    return outcomes;
}
