#include "FileNameRules.h"

#include "WinText.h"

#include <algorithm>

namespace {

// The full path Windows resolves a name to, without the "\\?\" prefix of long names, or the
// name as it stands when the system cannot resolve it.
std::wstring FullName(const std::string& name) {
    std::wstring wide = WideName(name);
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0)
        wide = L"\\\\" + wide.substr(8);
    else if (wide.rfind(L"\\\\?\\", 0) == 0)
        wide = wide.substr(4);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return wide;
    full.resize(length);
    return full;
}

} // namespace

std::string NativeFileName(const std::string& name) {
    std::string native = name;
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
}

bool SameFileName(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    const std::wstring fullA = FullName(a);
    const std::wstring fullB = FullName(b);
    // File systems compare names case-insensitively by the ordinal, locale-free rule.
    return ::CompareStringOrdinal(fullA.c_str(), static_cast<int>(fullA.size()), fullB.c_str(),
                                  static_cast<int>(fullB.size()), TRUE) == CSTR_EQUAL;
}
