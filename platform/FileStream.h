// File streams with the two open modes the engine uses, on POSIX descriptors or Win32
// handles.
//
// fmOpenRead: an existing file, read only, held without sharing: on POSIX an exclusive
// advisory lock (flock) is taken, on Windows the file is opened with no share mode, so a
// second opening by this program or another fails (character devices such as /dev/null or
// NUL, shared by every process and with no content to lose, are neither locked nor held).
// The open itself never blocks, and folders, FIFOs, pipes and sockets are refused.
//
// fmCreate: created when missing, read-write, held without sharing. It is refused, and left
// untouched, when it is a file this process already holds open through another stream
// (whatever name reaches it: a symlink, a hard link, a relative path; the device and inode,
// or the volume serial and file index, tell), a folder, a FIFO, a pipe or a socket, or when
// its lock cannot be taken (another process holds it); only then is it emptied.
//
// Write stores every byte or raises EWriteError; Read returns fewer bytes than asked only at
// the end of the file, and raises EReadError on a failure. Destroying a stream closes it.
#pragma once

#include "Exceptions.h"
#include "FileHandle.h"

#include <cstdint>
#include <string>

constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmCreate = 0xFFFF;

class TFileStream {
  public:
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const std::string& FileName() const { return FFileName; }
    FileHandle Handle() const { return FHandle; }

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
    // Forgets the file as held and hands back its handle, which the caller closes.
    FileHandle Detach() noexcept;
    void Release() noexcept;

    std::string FFileName;
    FileHandle FHandle = noFileHandle;
    int64_t FPosition = 0;
    // The file's identity whatever name reached it: device and inode, or volume serial and
    // file index; both 0 for a device that is not held.
    uint64_t FVolume = 0;
    uint64_t FFileIndex = 0;
};
