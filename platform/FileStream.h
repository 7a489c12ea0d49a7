// File streams with the two open modes the engine uses, on POSIX descriptors.
//
// fmOpenRead: an existing file, read only, held without sharing: an exclusive advisory
// lock (flock) is taken, so a second opening by this program fails (character devices such
// as /dev/null, shared by every process, are not locked). The open itself never blocks, and
// folders, FIFOs and sockets are refused.
//
// fmCreate: created when missing, read-write, held without sharing. It is refused, and left
// untouched, when it is a file this process already holds open through another stream
// (whatever name reaches it: a symlink, a hard link, a relative path), a folder, a FIFO or a
// socket, or when its lock cannot be taken; only then is it emptied.
//
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are the descriptors the
// process holds, taken as they are: not reopened and never emptied; a pipe or socket given
// as the output is written to.
//
// Write stores every byte or raises EWriteError; Read returns fewer bytes than asked only at
// the end of the file, and raises EReadError on a failure. Destroying a stream closes it.
#pragma once

#include "Exceptions.h"

#include <cstdint>
#include <string>

#include <sys/types.h>

constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmCreate = 0xFFFF;

class TFileStream {
  public:
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

    int64_t Size() const;
    int64_t Position() const { return FPosition; }
    void SetPosition(int64_t position);

    // Reads up to count bytes; fewer only at the end of the file.
    int64_t Read(void* buffer, int64_t count);
    // Writes all count bytes or raises.
    void Write(const void* buffer, int64_t count);
    // Makes the written data durable on the device. A file that cannot be synced at all
    // (a character device, a pipe) is fine; a sync that reports lost data raises.
    void Flush();
    // Closes the file and reports a failure; a later destructor does nothing more.
    void Close();

    // The errors this stream raises, naming its file.
    EReadError ReadError(const std::string& reason) const;
    EWriteError WriteError(int error) const;

  private:
    // Forgets the file as held and hands back its descriptor, which the caller closes.
    int Detach() noexcept;
    void Release() noexcept;

    std::string FFileName;
    int FHandle = -1;
    int64_t FPosition = 0;
    dev_t FDevice = 0;
    ino_t FInode = 0;
};
