// The file a command-line run writes its log to.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Opens name for writing and empties it when it is a regular file. It is refused, and left as
// it was, when it is the same file as one of runFiles, the files of the run (whatever names
// reach them). Raises EFCreateError naming the file.
std::FILE* CreateLogFile(const std::string& name, const std::vector<std::string>& runFiles);

// Whether the stream writes to a terminal or a console; false for a file, a pipe and the null
// device.
bool IsTerminalStream(std::FILE* stream);
