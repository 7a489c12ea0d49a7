// What another process is writing: the new file an output is written to before it takes its
// name has no name (or a hidden one), so a test that waits for a run to get going looks at
// the descriptors of the child instead of at the output's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The entries of a folder, sorted, hidden ones included.
std::vector<std::string> EntriesOf(const std::string& folder);

#ifndef _WIN32
#include <sys/types.h>

// The size of the largest file that process has open for writing in folder, or -1 when it
// has none (or has ended).
int64_t WrittenSizeIn(pid_t process, const std::string& folder);

// Waits until that process has written at least one byte there; false after about a
// minute (a hang guard, not a measure).
bool WaitForWrittenBytes(pid_t process, const std::string& folder);

#include <sys/resource.h>

// A run that is never stopped would fill its output's folder: while this lives, children get
// a file-size limit of 1 GiB, past which their writes fail (the limit binds this process too:
// a large sparse input is made before).
class ChildFileSizeLimit {
  public:
    ChildFileSizeLimit();
    ~ChildFileSizeLimit();
    ChildFileSizeLimit(const ChildFileSizeLimit&) = delete;
    ChildFileSizeLimit& operator=(const ChildFileSizeLimit&) = delete;

  private:
    rlimit FBefore{};
};
#endif
