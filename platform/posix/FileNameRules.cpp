#include "FileNameRules.h"

std::string NativeFileName(const std::string& name) {
    return name;
}

// Letter case counts and '\' is a character of a name; two spellings of one file (a relative
// name, a link) are told apart by the engine, which compares the files themselves.
bool SameFileName(const std::string& a, const std::string& b) {
    return !a.empty() && a == b;
}
