// Image files as the tests write and read them around the built program,
// independently of the program's own readers and writers, and a fixture
// that runs the program in a scratch folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace quor_test {

struct FileImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 1;
    std::vector<uint8_t> samples;  // 8-bit, interleaved in the file's channel order
};

void writeBytes(const std::string& path, const std::string& header, const std::vector<uint8_t>& bytes);
// 8-bit P5 or P6 with maxval 255.
void writePnm(const std::string& path, const FileImage& image);
FileImage readPnm(const std::string& path);
// 24-bit bottom-up BMP; image samples are blue, green, red, top row first.
void writeBmp(const std::string& path, const FileImage& image);
FileImage readBmp(const std::string& path);

// Smooth detail, different in every channel, clear of 0 and 255 so that no
// filter overshoot is clamped.
FileImage pattern(uint32_t width, uint32_t height, uint32_t channels);
FileImage solid(uint32_t width, uint32_t height, std::vector<uint8_t> pixel);

// Every sample of output within one level of the double-precision Lanczos
// reference of input at the output's size.
void expectMatchesReference(const FileImage& input, const FileImage& output);

// Runs the built program in a fresh scratch folder, removed after the test.
class ProgramFolder : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return dir_ + name; }
    bool exists(const std::string& name) const;
    // Standard input from the file of the scratch folder named, or from /dev/null.
    ProgramResult run(const std::vector<std::string>& arguments, ErrorStream errorStream = ErrorStream::Apart,
                      const std::string& standardInput = "") const;

    std::string dir_;
};

}  // namespace quor_test
