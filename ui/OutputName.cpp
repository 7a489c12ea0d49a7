/*
 * Relies on the extension being the name's tail; when it is empty, the suffix simply comes last.
 */
#include "OutputName.h"

#include "FileNames.h"

std::string ProposedOutputName(const std::string& inputName) {
    const std::string extension = ExtractFileExt(inputName);
    const std::string stem = inputName.substr(0, inputName.size() - extension.size());
    return stem + "_converted" + extension;
}
