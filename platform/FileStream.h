// File streams with the two open modes the engine uses.
//
// fmOpenRead: an existing file, read only, held shared for reading: no other stream of this
// process opens it again (whatever name reaches it), another program's stream may read it
// but cannot write or replace it, and a file another program writes is refused (character
// devices such as /dev/null, shared by every process, are not held against other
// programs). The open never blocks; folders, FIFOs and sockets are refused.
//
// fmCreate: an output that never destroys the file it replaces.
//  - A regular file, or a name that does not exist yet, is written to a new file in the same
//    folder that has no name yet (or, where the file system cannot make such files, a hidden
//    temporary name). Publish() makes the data durable, gives the new file the output's name
//    in one step, replacing the old file if there is one, and makes the folder durable.
//    Closing or destroying a stream that was not published discards the new file: the old
//    file keeps every byte and nothing is left in the folder. (A process that is killed
//    leaves nothing either, except a hidden temporary name where nameless files could not
//    be made, or when it dies in the instant between the two steps of Publish.)
//  - A replaced file is a new file: it gets the old file's permission bits and, where the
//    process may set them, its owner and group; other hard links to the old file keep the
//    old content. A new file gets the permission bits (read, write, execute) of
//    CreateOptions::permissionsFrom (a file with a name: a stream's copy has none), less the
//    umask, or 0666 less the umask. Set-user-ID and set-group-ID bits of a replaced file are
//    set again by Publish, after the last write has cleared them, each only where the new
//    file could keep the owner (set-user-ID) or the group (set-group-ID) it was for.
//  - A name that is a symbolic link (or a chain of them) stands for the file it points to:
//    that file is replaced and the link stays a link. A dangling link creates its target.
//    In a sticky folder that anyone may write to, a link (the name's own or a folder's on
//    the way) is followed only when it belongs to this user or to the folder's owner, the
//    kernel's protected-symlinks rule whatever the system's setting.
//  - Anything else that takes bytes (a character or block device, a terminal, a FIFO that
//    has a reader, and /dev/stdout, /dev/fd/N or /proc/self/fd/N, which name descriptors
//    this process already has) is written directly where it stands: never emptied, never
//    renamed. Publish() does nothing more there.
//  Refused with EFCreateError before anything is created: a name that reaches a file this
//  process holds through another stream (the input under another name, a hard link to it,
//  a link), unless CreateOptions::mayReplaceHeld; a folder, a socket, a FIFO without a
//  reader; an existing file this user may not write, that another program's stream holds,
//  or that the rename may not replace (another user's file in a sticky folder of another
//  user); a link the rule above does not follow; a folder where no file can be created.
//  A folder that may be written and searched but not read takes the output; Publish then
//  syncs its file system, the folder itself cannot be synced.
//
// Write stores every byte or raises EWriteError; Read returns fewer bytes than asked only at
// the end of the file, and raises EReadError on a failure.
#pragma once

#include "Exceptions.h"
#include "FileHandle.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmCreate = 0xFFFF;

class TFileStream;

// How an fmCreate stream makes its file.
struct CreateOptions {
    // A new file (the name did not exist) takes this open stream's permission bits, less the
    // umask: a patched copy of a program stays executable. Null: 0666 less the umask.
    const TFileStream* permissionsFrom = nullptr;
    // The existing file may be one this process holds through another stream (an in-place
    // edit: the input is the output). It is replaced only by Publish(), and the holding
    // stream goes on reading the old content.
    bool mayReplaceHeld = false;
};

class TFileStream {
  public:
    TFileStream(const std::string& fileName, uint16_t mode);
    // fmCreate only.
    TFileStream(const std::string& fileName, uint16_t mode, const CreateOptions& options);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const std::string& FileName() const { return FFileName; }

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
    // fmCreate: the written bytes take the output's name (see above), flushed first. Raises
    // EWriteError when they cannot; the old file is then unchanged and the new one is
    // discarded when the stream is closed. Nothing can be written after it.
    void Publish();
    // fmCreate: a file had the output's name when the stream was opened, and Publish would
    // replace it. False for a name that was free and for outputs written where they stand.
    bool ReplacesExistingFile() const;
    // Closes the file and reports a failure; a later destructor does nothing more. An
    // fmCreate stream that was not published is discarded, never reporting anything.
    void Close();

    // For outputs published together (InPlaceBatch.h). The new file, the file it replaces
    // and the output's folder, while the stream has them (noFileHandle otherwise; Windows
    // has no folder handle).
    FileHandle NewFileHandle() const;
    FileHandle ReplacedFileHandle() const;
    FileHandle FolderHandle() const;
    // Publish, but the folder is left for the caller to sync (once for all the outputs in
    // it): it stays open until Close. Windows: Publish.
    void PublishLeavingFolder();
    // The caller has made every written byte durable (a sync of the whole file system that
    // reported no error since this stream was made): Publish does not sync the file again.
    void TakeAsSynced();

    // The errors this stream raises, naming its file.
    EReadError ReadError(const std::string& reason) const;
    EWriteError WriteError(int error) const;

    // What the system keeps per stream (descriptors, identity, the new file's name).
    struct State;

  private:
    void PublishName(bool syncFolder);

    std::string FFileName;
    int64_t FPosition = 0;
    std::unique_ptr<State> FState;
};
