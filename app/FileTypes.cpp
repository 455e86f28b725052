/*
 * Answers from the image-file table which names the command line accepts as input or output, and
 * lists the accepted extensions.
 */
#include "FileTypes.h"

#include "imageio/ImageFileTypes.h"

namespace quor_app {

namespace {

const quor_io::ImageFileType* commandLineType(const char* name)
{
    const quor_io::ImageFileType* type = quor_io::imageFileTypeOf(name);
    // A type without commandLineName counts as unknown here, so no input or output name matches
    // it.
    return type != nullptr && type->commandLineName ? type : nullptr;
}

}  // namespace

bool takesInputName(const char* name)
{
    const quor_io::ImageFileType* type = commandLineType(name);
    return type != nullptr && type->read != nullptr;
}

bool takesOutputName(const char* name)
{
    const quor_io::ImageFileType* type = commandLineType(name);
    return type != nullptr && type->write != nullptr;
}

std::string commandLineExtensions(bool output)
{
    std::string names;
    for (const quor_io::ImageFileType* type : quor_io::imageFileTypes()) {
        if (!type->commandLineName || (output ? type->write == nullptr : type->read == nullptr)) continue;
        for (const char* extension : type->extensions) {
            if (extension == nullptr) continue;
            // extension + 1 skips the leading dot; null entries in a type's list are passed over.
            names += (names.empty() ? "" : "/") + std::string(extension + 1);
        }
    }
    return names;
}

int checkFileTypes(const char* inputName, const char* outputName)
{
    // Absent names are judged on presence alone, before any extension is looked at.
    if (inputName == nullptr) return outputName != nullptr ? 1 : 3;
    if (outputName == nullptr) return 2;
    // The two failures add up: a readable input with an unwritable output gives 0 + 2 = 2.
    return (takesInputName(inputName) ? 0 : 1) + (takesOutputName(outputName) ? 0 : 2);
}

}  // namespace quor_app
