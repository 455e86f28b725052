#include "FileTypes.h"

#include <initializer_list>

#include "imageio/ImageFileTypes.h"

namespace quor_app {

using quor_io::hasExtension;

namespace {

struct FileClass {
    std::initializer_list<int> ids;
    std::initializer_list<const char*> extensions;
};

const FileClass kFileClasses[] = {
    {{0, 11}, {".bmp", ".ppm", ".pgm", ".tif", ".tiff"}},
    // The resize program's own class: every type it reads and writes.
    {{1}, {".bmp", ".ppm", ".ppm16", ".tif", ".tiff", ".png", ".jpg", ".jpeg"}},
    {{2}, {".bmp", ".pgm", ".pgm16", ".raw", ".tif", ".tiff"}},
    {{3}, {".bmp"}},
    {{4}, {".jpg", ".jpeg", ".jfif"}},
    {{5}, {".jp2", ".j2k"}},
    {{6}, {".avi"}},
    {{7}, {".mp4"}},
    {{8}, {".mxf"}},
    {{9}, {".yv12"}},
    {{10}, {".sdi"}},
};

}  // namespace

bool isFileOfClass(const char* name, int fileClass)
{
    for (const FileClass& entry : kFileClasses) {
        for (int id : entry.ids) {
            if (id != fileClass) continue;
            for (const char* extension : entry.extensions) {
                if (hasExtension(name, extension)) return true;
            }
            return false;
        }
    }
    return false;
}

int checkFileTypes(const char* inputName, int inputClass, const char* outputName, int outputClass)
{
    // Absent names are judged on presence alone, before any extension is looked at.
    if (inputName == nullptr) return outputName != nullptr ? 1 : 3;
    if (outputName == nullptr) return 2;
    const bool inputOk = isFileOfClass(inputName, inputClass);
    const bool outputOk = isFileOfClass(outputName, outputClass);
    return (inputOk ? 0 : 1) + (outputOk ? 0 : 2);
}

}  // namespace quor_app
