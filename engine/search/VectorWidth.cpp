#include "VectorWidth.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

constexpr const char* variable = "BYTEREPLACE_VECTOR_WIDTH";

// The value of the variable as a width, 0 when unset, -1 when it is no width.
int forcedWidth() {
    static const int width = [] {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') return 0;
        const std::string text = value;
        for (const int bytes : {16, 32, 64})
            if (text == std::to_string(bytes)) return bytes;
        return -1;
    }();
    return width;
}

int widestWidth() {
    for (const int bytes : {64, 32, 16})
        if (ProcessorHasVectorWidth(bytes)) return bytes;
    return 0;
}

} // namespace

bool ProcessorHasVectorWidth(int bytes) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The wide sweeps count and find marks with BMI's instructions, which every processor
    // with these vectors has; asked all the same.
    static const bool bmi = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    static const bool avx2 = bmi && __builtin_cpu_supports("avx2");
    static const bool avx512 = bmi && __builtin_cpu_supports("avx512bw");
    return bytes == 16 || (bytes == 32 && avx2) || (bytes == 64 && avx512);
#elif defined(__SSE2__)
    return bytes == 16;
#else
    (void)bytes;
    return false;
#endif
}

bool ProcessorHasByteShuffle() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3;
#else
    return false;
#endif
}

bool ProcessorHasBytePermute() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool vbmi = ProcessorHasVectorWidth(64) && __builtin_cpu_supports("avx512vbmi");
    return vbmi;
#else
    return false;
#endif
}

int ChosenVectorWidth() {
    static const int width =
        forcedWidth() > 0 && ProcessorHasVectorWidth(forcedWidth()) ? forcedWidth() : widestWidth();
    return width;
}

int ForcedVectorWidth() {
    return forcedWidth();
}
