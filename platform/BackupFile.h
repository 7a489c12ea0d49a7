// The original of a file rewritten in place, kept under a second name (FILE + SUFFIX).
//
// Before the run the original gets a second, hidden name beside the backup's: a hard link,
// which keeps its bytes when the run gives FILE's name to the new content (a symbolic link
// is followed: the file it points to is kept), or a copy where the file system has no hard
// links. Keep() then gives the backup its name in one step, replacing an older backup; a
// backup that is not kept (the run failed or was stopped) is removed, and an older backup
// stays as it was.
#pragma once

#include <string>

class BackupFile {
  public:
    // Raises EFCreateError naming the backup when the second name cannot be made, or when
    // the backup's name is a folder.
    BackupFile(const std::string& file, const std::string& backupName);
    ~BackupFile();
    BackupFile(const BackupFile&) = delete;
    BackupFile& operator=(const BackupFile&) = delete;

    // Raises EWriteError when the backup cannot take its name; the original then stays
    // under its hidden name, which the message gives.
    void Keep();

  private:
    std::string FBackupName;
    std::string FHiddenName;
};
