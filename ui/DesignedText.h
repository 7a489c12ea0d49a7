// The designed texts (DesignedTexts.h) as the window's Qt strings.
#pragma once

#include "DesignedTexts.h"

#include <QString>

#include <string_view>

inline QString DesignedText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
