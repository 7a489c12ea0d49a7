/*
 * Loads a hive file from the temporary folder and makes it stand for HKEY_CURRENT_USER. One
 * function-local static holds the open key, the file name and whether the redirection took effect;
 * its destructor undoes all of it at process exit. Key lookups answer false until the redirection
 * has succeeded.
 */
#include "PrivateRegistry.h"

#include <string>

#include <windows.h>

#ifndef REG_PROCESS_APPKEY
#define REG_PROCESS_APPKEY 0x00000001
#endif

namespace {

struct Hive {
    HKEY key = nullptr;
    bool redirected = false;
    std::wstring file;

    ~Hive() {
        // The override is lifted before the key it points to is closed, and the files are deleted
        // last.
        if (redirected) ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (key) ::RegCloseKey(key);
        // The hive is unloaded with its last handle; the system's logs of it go with it.
        for (const wchar_t* suffix : {L"", L".LOG1", L".LOG2"})
            if (!file.empty()) ::DeleteFileW((file + suffix).c_str());
    }
};

Hive& hive() {
    static Hive theHive;
    return theHive;
}

} // namespace

bool UsePrivateRegistry() {
    Hive& h = hive();
    if (h.redirected) return true;
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    // Zero means failure; a result larger than the buffer is the size needed, so folder would hold
    // no usable path.
    if (length == 0 || length > MAX_PATH) return false;
    h.file = std::wstring(folder, length) + L"bytereplace-tests-" +
             std::to_wstring(::GetCurrentProcessId()) + L".hive";
    ::DeleteFileW(h.file.c_str());
    if (::RegLoadAppKeyW(h.file.c_str(), &h.key, KEY_ALL_ACCESS, REG_PROCESS_APPKEY, 0) !=
        ERROR_SUCCESS) {
        h.key = nullptr;
        return false;
    }
    h.redirected = ::RegOverridePredefKey(HKEY_CURRENT_USER, h.key) == ERROR_SUCCESS;
    return h.redirected;
}

bool PrivateRegistryHasKey(const wchar_t* name) {
    const Hive& h = hive();
    if (!h.redirected) return false;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(h.key, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
