// AVIF and HEIC files made by the reference encoders (avifenc, heif-enc) from
// PNG files of the test pattern, and the ways a test damages them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imageio/TestFiles.h"

namespace quor_test {

// Runs a reference encoder (under /usr/bin); false, with the reason in the
// test's log, when it fails.
inline bool encodeWith(const std::string& tool, const std::vector<std::string>& arguments)
{
    const ProgramResult result = runProgram("/usr/bin/" + tool, arguments);
    EXPECT_EQ(result.exitCode, 0) << tool << ": " << result.out << result.err;
    return result.exitCode == 0;
}

// The message a test skips with when an encoder of the test packages is missing.
inline std::string missingEncoder(const std::string& tool)
{
    return std::filesystem::exists("/usr/bin/" + tool)
               ? std::string()
               : tool + " is not installed (scripts/install-deps.sh installs it)";
}

// Positions of every box of the four-letter type in the file's bytes.
inline std::vector<size_t> boxesOf(const std::vector<uint8_t>& file, const char* type)
{
    std::vector<size_t> found;
    for (size_t i = 4; i + 4 <= file.size(); ++i)
        if (std::equal(type, type + 4, file.begin() + static_cast<std::ptrdiff_t>(i))) found.push_back(i - 4);
    return found;
}

inline void putBigEndian32(std::vector<uint8_t>& file, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The file with every image size (ispe) set to width x height, the coded data untouched.
inline std::vector<uint8_t> claimingSize(std::vector<uint8_t> file, uint32_t width, uint32_t height)
{
    for (const size_t box : boxesOf(file, "ispe")) {
        putBigEndian32(file, box + 12, width);
        putBigEndian32(file, box + 16, height);
    }
    return file;
}

// The file with its major brand (bytes 8 to 11 of the ftyp box) replaced.
inline std::vector<uint8_t> withMajorBrand(std::vector<uint8_t> file, const char* brand)
{
    std::copy(brand, brand + 4, file.begin() + 8);
    return file;
}

// The file cut to the fraction of its bytes given.
inline std::vector<uint8_t> truncated(std::vector<uint8_t> file, double fraction)
{
    file.resize(static_cast<size_t>(static_cast<double>(file.size()) * fraction));
    return file;
}

// The file with the contents of its first box of the type given (after its
// size, type, version and flags) overwritten with 0xFF: for "iloc", item
// extents far outside the file.
inline std::vector<uint8_t> withBoxOverwritten(std::vector<uint8_t> file, const char* type)
{
    const std::vector<size_t> boxes = boxesOf(file, type);
    if (boxes.empty()) return file;
    const size_t size = size_t{file[boxes[0]]} << 24 | size_t{file[boxes[0] + 1]} << 16 |
                        size_t{file[boxes[0] + 2]} << 8 | file[boxes[0] + 3];
    for (size_t i = boxes[0] + 12; i < std::min(file.size(), boxes[0] + size); ++i) file[i] = 0xFF;
    return file;
}

// The file with its AV1 configuration (av1C) and its pixel information
// (pixi) claiming 8-bit samples while the coded frames keep their own depth:
// a header that lies about the depth.
inline std::vector<uint8_t> withEightBitHeader(std::vector<uint8_t> file)
{
    // av1C's third byte holds high_bitdepth and twelve_bit in its bits 6 and 5.
    for (const size_t box : boxesOf(file, "av1C")) file[box + 10] = static_cast<uint8_t>(file[box + 10] & ~0x60);
    // pixi: version and flags, the channel count, then each channel's bits.
    for (const size_t box : boxesOf(file, "pixi"))
        for (size_t c = 0; c < file[box + 12] && box + 13 + c < file.size(); ++c) file[box + 13 + c] = 8;
    return file;
}

// An ISO box: its size, its four-letter type, its payload; a full box has a
// version and flags before the payload.
inline std::vector<uint8_t> isoBox(const char* type, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> box(8);
    putBigEndian32(box, 0, static_cast<uint32_t>(8 + payload.size()));
    std::copy(type, type + 4, box.begin() + 4);
    box.insert(box.end(), payload.begin(), payload.end());
    return box;
}

inline std::vector<uint8_t> fullBox(const char* type, uint8_t version, std::vector<uint8_t> payload)
{
    payload.insert(payload.begin(), {version, 0, 0, 0});
    return isoBox(type, payload);
}

inline std::vector<uint8_t> concatenated(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A HEIC file whose primary image is derived from one 8-bit tile: a "grid"
// or an "iovl" (overlay), declared (ispe) as width x height while its own
// data gives its canvas as canvasWidth x canvasHeight. The tile's coded data
// is one byte.
inline std::vector<uint8_t> derivedImage(const char* type, uint32_t width, uint32_t height, uint32_t canvasWidth,
                                         uint32_t canvasHeight)
{
    // Version, flags (32-bit sizes); a grid's one row and one column, an overlay's fill values.
    std::vector<uint8_t> data{0, 1};
    data.resize(std::string(type) == "grid" ? 4 : 10);
    data.resize(data.size() + 8);
    putBigEndian32(data, data.size() - 8, canvasWidth);
    putBigEndian32(data, data.size() - 4, canvasHeight);
    if (std::string(type) == "iovl") data.resize(data.size() + 8);  // the tile's offset on the canvas
    std::vector<uint8_t> ispe(8);
    putBigEndian32(ispe, 0, width);
    putBigEndian32(ispe, 4, height);
    // An 8-bit 4:2:0 HEVC configuration without parameter sets.
    const std::vector<uint8_t> hvcC = isoBox("hvcC", {1, 1, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A, 0xF0, 0, 0xFC, 0xFD,
                                                      0xF8, 0xF8, 0, 0, 0x0F, 0});
    const auto item = [](uint8_t id, const char* itemType) {
        return fullBox("infe", 2, {0, id, 0, 0, uint8_t(itemType[0]), uint8_t(itemType[1]), uint8_t(itemType[2]),
                                   uint8_t(itemType[3]), 0});
    };
    const auto length = static_cast<uint8_t>(data.size());
    const std::vector<uint8_t> meta = fullBox(
        "meta", 0,
        concatenated({
            fullBox("hdlr", 0, {0, 0, 0, 0, 'p', 'i', 'c', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            fullBox("pitm", 0, {0, 1}),
            fullBox("iinf", 0, concatenated({{0, 2}, item(1, type), item(2, "hvc1")})),
            // Four-byte offsets and lengths; item 1 in the idat box, item 2 one byte at the file's start.
            fullBox("iloc", 1, {0x44, 0x00, 0, 2,                                   //
                                0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, length,  //
                                0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}),
            isoBox("idat", data),
            isoBox("iprp", concatenated({isoBox("ipco", concatenated({fullBox("ispe", 0, ispe),
                                                                        fullBox("pixi", 0, {3, 8, 8, 8}), hvcC})),
                                         fullBox("ipma", 0, {0, 0, 0, 2, 0, 1, 2, 0x81, 0x82, 0, 2, 2, 0x81, 0x83})})),
            fullBox("iref", 0, isoBox("dimg", {0, 1, 0, 1, 0, 2})),
        }));
    return concatenated({isoBox("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'}), meta});
}

// What a reader delivered: read, of the size, samples and range given, with alpha for 2 and 4 channels.
inline void expectLoaded(const LoadedImage& image, uint32_t width, uint32_t height, uint32_t channels, uint32_t bits)
{
    ASSERT_EQ(image.status, QUOR_OK);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    ASSERT_EQ(image.channels, channels);
    EXPECT_EQ(image.alpha, channels % 2 == 0);
    EXPECT_EQ(image.bits, bits);
    EXPECT_EQ(image.maxValue, (1u << bits) - 1);
}

// A damaged variant of a file and what its reader returns for it.
struct DamagedFile {
    const char* name;
    std::vector<uint8_t> file;
    quorStatus_t status;
};

// Reads each variant (written to path) held to 100 million pixels: the status
// expected and no pixels; for QUOR_INVALID_SIZE, the size the file claims.
inline void expectRefused(quor_io::ImageReader reader, const std::string& path, const std::vector<DamagedFile>& files,
                          uint32_t claimedWidth, uint32_t claimedHeight)
{
    for (const DamagedFile& damaged : files) {
        SCOPED_TRACE(damaged.name);
        writeFile(path, damaged.file);
        quor_io::LoadedPixels pixels;
        pixels.limits.maxPixels = 100000000;
        EXPECT_EQ(reader(path, pixels), damaged.status);
        EXPECT_EQ(pixels.data, nullptr);
        if (damaged.status == QUOR_INVALID_SIZE) {
            EXPECT_EQ(pixels.width, claimedWidth);
            EXPECT_EQ(pixels.height, claimedHeight);
        }
    }
}

}  // namespace quor_test
