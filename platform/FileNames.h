// File-name helpers: existence tests, file identity and extension split, on byte-string
// names.
#pragma once

#include <string>

// True only when an entry of that name exists and is not a folder.
bool FileExists(const std::string& name);
// True only when an entry of that name exists and is a folder.
bool FolderExists(const std::string& name);
// True only when the name reaches a regular file, through symbolic links if need be.
bool RegularFileExists(const std::string& name);
// True when both names reach one existing file, however they are spelt: another path to it
// ("./", ".."), a relative name against the current folder, a symbolic or a hard link.
bool SameFile(const std::string& first, const std::string& second);

// The extension of a name: from the last dot to the end, provided no folder delimiter
// ('/', '\\') or drive delimiter (':') comes after that dot; otherwise empty.
std::string ExtractFileExt(const std::string& name);
