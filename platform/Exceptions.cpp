/*
 * Formats a byte count in decimal units (powers of 1000), with the exact count below 1000.
 */
#include "Exceptions.h"

#include <cstdio>

std::string MemorySizeText(int64_t bytes) {
    struct Unit {
        double size;
        const char* name;
    };
    // Largest unit first, since the first match returns: 1500000 gives "1.5 MB", not "1500.0 kB".
    for (const Unit unit : {Unit{1e9, "GB"}, Unit{1e6, "MB"}, Unit{1e3, "kB"}})
        if (static_cast<double>(bytes) >= unit.size) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / unit.size,
                          unit.name);
            return text;
        }
    // Negative counts also end here, matching no unit.
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}
