// The names the program takes for its input and output: by extension, as the
// image-file table marks them.
#pragma once

#include <string>

namespace quor_app {

// True when the extension of name (from its last '.', any letter case) is one
// the program takes on its command line: for an input a type it reads, for an
// output one it writes.
bool takesInputName(const char* name);
bool takesOutputName(const char* name);

// The extensions the command line takes for an input (or an output), without
// their dots, joined by '/': "bmp/ppm/..." in the table's order.
std::string commandLineExtensions(bool output);

// 0 when both names are acceptable, 1 when only the input is not, 2 when only
// the output is not, 3 when neither is. A null name is not acceptable.
int checkFileTypes(const char* inputName, const char* outputName);

}  // namespace quor_app
