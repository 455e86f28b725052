#include "FileTypes.h"

#include "imageio/ImageFileTypes.h"

namespace quor_app {

bool takesFileName(const char* name)
{
    const quor_io::ImageFileType* type = quor_io::imageFileTypeOf(name);
    return type != nullptr && type->commandLineName;
}

int checkFileTypes(const char* inputName, const char* outputName)
{
    // Absent names are judged on presence alone, before any extension is looked at.
    if (inputName == nullptr) return outputName != nullptr ? 1 : 3;
    if (outputName == nullptr) return 2;
    return (takesFileName(inputName) ? 0 : 1) + (takesFileName(outputName) ? 0 : 2);
}

}  // namespace quor_app
