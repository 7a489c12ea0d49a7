// The original of a file rewritten in place, kept under a second name (FILE + SUFFIX).
//
// Nothing is made before the file's new content is published: Keep() then gives the original,
// still held by the output that replaces it, the backup's name (a hard link made from its
// descriptor, or a copy of its bytes where the file system has no hard links or the backup's
// folder is on another one), replacing an older backup, just before the new content takes
// FILE's name. A name that already is the original (a hard link of FILE) is kept as it is. A
// run that fails or is stopped leaves an older backup as it was, and a killed process leaves
// nothing behind (a hidden name beside the backup lives only between two calls of Keep).
#pragma once

#include <string>

class TFileStream;

class BackupFile {
  public:
    // Raises EFCreateError naming the backup when its name is a folder: refused before the
    // run, so that the file never loses its original for want of a backup.
    BackupFile(const std::string& file, const std::string& backupName);
    ~BackupFile();
    BackupFile(const BackupFile&) = delete;
    BackupFile& operator=(const BackupFile&) = delete;

    const std::string& Name() const { return FBackupName; }

    // output: the in-place output of `file`, every byte synced, not yet published. Raises
    // EWriteError naming the backup when it cannot take its name; the file is then to be
    // left as it was (an older backup stays as it was too).
    void Keep(const TFileStream& output);
    // After a Keep whose file then failed to take its new content: the name goes again where
    // Keep found it free (an older backup that Keep replaced cannot come back).
    void Withdraw();

  private:
    std::string FFile;
    std::string FBackupName;
    bool FMadeName = false;
};
