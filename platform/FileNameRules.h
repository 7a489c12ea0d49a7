// How the system spells file names and when two names are one: '/' or '\' between the parts,
// letter case. The window shows names and compares them through these.
#pragma once

#include <string>

// A name as the system's own programs show it: with '\' between its parts on Windows, as it
// stands elsewhere.
std::string NativeFileName(const std::string& name);

// True when two names name the same file by the system's rules for names, without looking at
// the disk: the same bytes on POSIX; on Windows the same full path (relative names resolved
// against the current folder, '/' and '\' alike, "\\?\" long names as their plain spelling)
// when letter case is ignored. Empty names are never the same file.
bool SameFileName(const std::string& a, const std::string& b);
