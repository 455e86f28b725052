// File-name classification by extension.
#pragma once

namespace quor_app {

// True when the extension of name belongs to the numbered file class.
bool isFileOfClass(const char* name, int fileClass);

// 0 when both names are acceptable, 1 when only the input is not, 2 when only
// the output is not, 3 when neither is. A null name is not acceptable.
int checkFileTypes(const char* inputName, int inputClass, const char* outputName, int outputClass);

}  // namespace quor_app
