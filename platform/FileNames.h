// File-name helpers: existence test and extension split, on byte-string names.
#pragma once

#include <string>

// True only when an entry of that name exists and is not a folder.
bool FileExists(const std::string& name);

// The extension of a name: from the last dot to the end, provided no folder delimiter
// ('/', '\\') or drive delimiter (':') comes after that dot; otherwise empty.
std::string ExtractFileExt(const std::string& name);
