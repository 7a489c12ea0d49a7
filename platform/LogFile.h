// The file a command-line run writes its log to.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The same refusal as CreateLogFile, checked before the run without creating anything.
void CheckLogFile(const std::string& name, const std::vector<std::string>& runFiles);

// Opens name for writing and empties it when it is a regular file. It is refused, and left as
// it was, when it is (or will be, for a name not yet created) the same file as one of
// runFiles, the files of the run. Raises EFCreateError naming the file.
std::FILE* CreateLogFile(const std::string& name, const std::vector<std::string>& runFiles);

// Whether the stream writes to a terminal or a console; false for a file, a pipe and the null
// device.
bool IsTerminalStream(std::FILE* stream);
