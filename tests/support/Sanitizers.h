// Whether the tests are built with AddressSanitizer: cases that take minutes under it, or
// that set a memory limit its shadow memory cannot live with, skip themselves there.
#pragma once

inline bool RunsUnderSanitizers() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}
