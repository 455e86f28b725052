// The whole contents of a file, as bytes in a string (empty when it cannot be read).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace quor_test {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quor_test
