// Colour profiles and Exif blocks through the readers and writers: carried
// byte for byte, rebuilt for a result, and dropped with a notice when damaged.
#include <gtest/gtest.h>

#include <algorithm>

#include "imageio/FileMessages.h"
#include "imageio/ImageLoader.h"
#include "imageio/ImageSaver.h"
#include "imageio/MetadataFixtures.h"

namespace {

using quor_test::ExifDamage;
using quor_test::TempDir;

// Returns whether text occurs anywhere in bytes as one contiguous run; by std::search, an empty
// text counts as found.
bool contains(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The orientation entry's value and the next-directory offset of the first
// directory of a rebuilt block, read independently of the code under test.
struct FirstDirectory {
    // Stays zero when the directory has no orientation entry (tag 0x0112), so a missing entry and
    // a value of 0 read the same.
    uint32_t orientation = 0;
    uint32_t next = 0;
};

// Walks the TIFF layout directly. Byte 0 gives the byte order: 'I' is little-endian, anything else
// big-endian. The 4-byte word at offset 4 gives the first directory, whose 2-byte entry count is
// followed by 12-byte entries and then a 4-byte next-directory offset. Every byte is read with
// at(), so a block that is too short throws instead of reading past its end.
FirstDirectory firstDirectoryOf(const std::vector<uint8_t>& tiff)
{
    const bool little = tiff.at(0) == 'I';
    auto read = [&](size_t at, int size) {
        uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= uint32_t{tiff.at(at + static_cast<size_t>(i))} << 8 * (little ? i : size - 1 - i);
        return value;
    };
    const uint32_t directory = read(4, 4);
    const uint32_t entries = read(directory, 2);
    FirstDirectory found;
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + 12 * size_t{i};
        // A short value sits left-justified in the entry's last four bytes, so it is the first two
        // of them in either byte order.
        if (read(entry, 2) == 0x0112) found.orientation = read(entry + 8, 2);
    }
    // Zero here means the first directory is the last one, with no second directory chained after
    // it.
    found.next = read(directory + 2 + 12 * size_t{entries}, 4);
    return found;
}

TEST(ExifRebuild, SetsOrientationAndDropsThumbnailInEitherByteOrder)
{
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        // The fixture is built with 6 passed in, and the rebuilt block must read back orientation
        // 1, so the value is rewritten rather than copied.
        const std::vector<uint8_t> block = quor_test::exifBlock(little, 6);
        quor_io::ImageMetadata metadata;
        std::string notices;
        {
            const quor_io::MessageCapture capture(notices);
            quor_io::takeExif(metadata, block.data(), block.size(), "JPEG");
        }
        EXPECT_EQ(notices, "");
        ASSERT_FALSE(metadata.exif.empty());
        const FirstDirectory directory = firstDirectoryOf(metadata.exif);
        EXPECT_EQ(directory.orientation, 1u);
        EXPECT_EQ(directory.next, 0u);
        EXPECT_FALSE(contains(metadata.exif, quor_test::kThumbnail));
        EXPECT_TRUE(contains(metadata.exif, quor_test::kCameraMake));
        EXPECT_TRUE(contains(metadata.exif, quor_test::kDateTime));
        // The rebuilt block keeps the byte order of the block it was taken from.
        EXPECT_EQ(metadata.exif[0], little ? 'I' : 'M');
    }
}

TEST(ExifRebuild, MakerNoteStaysWhereItsOwnOffsetsPoint)
{
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        const std::vector<uint8_t> block = quor_test::exifBlock(little, 6, ExifDamage::None, true);
        quor_io::ImageMetadata metadata;
        quor_io::takeExif(metadata, block.data(), block.size(), "JPEG");
        // Equal sizes, and identical bytes from kMakerNoteAt to the end, show that the rebuild
        // left the maker note at its offset instead of moving it.
        ASSERT_EQ(metadata.exif.size(), block.size());
        const auto note = block.begin() + quor_test::kMakerNoteAt;
        EXPECT_TRUE(std::equal(note, block.end(), metadata.exif.begin() + quor_test::kMakerNoteAt));
        EXPECT_EQ(firstDirectoryOf(metadata.exif).orientation, 1u);
        EXPECT_FALSE(contains(metadata.exif, quor_test::kThumbnail));
    }
}

TEST(ExifRebuild, DamagedBlocksAreDroppedWithANotice)
{
    const ExifDamage damages[] = {ExifDamage::MakeOutOfRange, ExifDamage::DirectoryLoop,
                                  ExifDamage::TruncatedDirectory, ExifDamage::BadHeader, ExifDamage::UnknownType};
    for (const ExifDamage damage : damages) {
        for (const bool little : {true, false}) {
            SCOPED_TRACE(static_cast<int>(damage));
            const std::vector<uint8_t> block = quor_test::exifBlock(little, 1, damage);
            quor_io::ImageMetadata metadata;
            // A block that is already present must be cleared by the failed take, not just left as
            // it was.
            metadata.exif = {1, 2, 3};
            std::string notices;
            {
                const quor_io::MessageCapture capture(notices);
                quor_io::takeExif(metadata, block.data(), block.size(), "JPEG");
            }
            EXPECT_TRUE(metadata.exif.empty());
            // The format name passed to takeExif opens the notice.
            EXPECT_EQ(notices, "JPEG Exif block is damaged: dropped\n");
        }
    }
}

// A profile larger than one APP2 segment holds, so that it is written in pieces.
std::vector<uint8_t> largeProfile()
{
    std::vector<uint8_t> profile = quor_test::wideRgbProfile();
    // Pads with i * 7 cut to a byte (i = 37 gives 259, stored as 3), so pieces joined in the wrong
    // order would not compare equal. A profile already at 100000 bytes or more is returned
    // unchanged.
    for (size_t i = profile.size(); i < 100000; ++i) profile.push_back(static_cast<uint8_t>(i * 7));
    return profile;
}

quorStatus_t saveRgb(const std::string& path, const quor_io::ImageMetadata* metadata)
{
    // The pitch is 16 * 3 = 48 bytes with no padding, giving 384 pixel bytes.
    constexpr uint32_t kWidth = 16, kHeight = 8, kPitch = kWidth * 3;
    std::vector<uint8_t> pixels(kPitch * kHeight);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 5);
    // saveImage takes the path as a non-const string, so it is handed a copy it may change.
    std::string name = path;
    quor_io::SaveSettings settings;
    settings.metadata = metadata;
    // Height comes before width in saveImage's arguments. A null metadata saves with neither a
    // profile nor an Exif block.
    return quor_io::saveImage(name, pixels.data(), QUOR_RGB8, kHeight, kWidth, kPitch, settings);
}

quor_io::HostImage loadFile(const std::string& path, std::string* notices = nullptr)
{
    std::string captured;
    quor_io::HostImage image;
    {
        const quor_io::MessageCapture capture(captured);
        // On a failed load, the captured messages are streamed with the failure so that its cause
        // shows in the test output.
        EXPECT_EQ(quor_io::loadImage(path, "", image, 0, 0, 0), QUOR_OK) << captured;
    }
    if (notices != nullptr) *notices = captured;
    return image;
}

TEST(IccProfile, WrittenByteForByteAndReadBackByPillowAndUs)
{
    TempDir dir;
    quor_io::ImageMetadata metadata;
    // A JPEG takes the large one in two APP2 segments.
    for (const std::vector<uint8_t>& profile : {quor_test::wideRgbProfile(), largeProfile()}) {
        metadata.iccProfile = profile;
        for (const char* extension : {".jpg", ".png", ".tif"}) {
            SCOPED_TRACE(std::string(extension) + " of " + std::to_string(profile.size()) + " bytes");
            const std::string path = dir.file(std::string("profile") + extension);
            ASSERT_EQ(saveRgb(path, &metadata), QUOR_OK);
            // Pillow reads the file independently, so a profile that our writer and reader both
            // get wrong in the same way still fails here.
            EXPECT_EQ(quor_test::metadataWithPillow(path).profile, profile);
            EXPECT_EQ(loadFile(path).metadata.iccProfile, profile);
        }
    }
}

TEST(IccProfile, JpegPiecesJoinInSequenceOrderOrAreDroppedWhenInconsistent)
{
    TempDir dir;
    const std::vector<uint8_t> profile = largeProfile();
    const uint8_t* data = profile.data();
    // The 100000-byte profile splits at 50000: piece 1 of 2 holds the first half and piece 2 of 2
    // the rest.
    const size_t half = profile.size() / 2;
    const auto first = quor_test::iccSegment(1, 2, data, half);
    const auto second = quor_test::iccSegment(2, 2, data + half, profile.size() - half);
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> segments;
        bool kept;
    };
    const Case cases[] = {
        {"in order", {first, second}, true},
        {"second first", {second, first}, true},
        {"one missing", {first}, false},
        {"one repeated", {first, first}, false},
        {"counts differ", {first, quor_test::iccSegment(2, 3, data + half, profile.size() - half)}, false},
        {"sequence 0", {quor_test::iccSegment(0, 2, data, half), second}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = dir.file("pieces.jpg");
        // The file is saved without metadata, so the spliced segments are its only profile pieces.
        // The same path is rewritten for each case.
        ASSERT_EQ(saveRgb(path, nullptr), QUOR_OK);
        quor_test::spliceIntoJpeg(path, test.segments);
        std::string notices;
        const quor_io::HostImage image = loadFile(path, &notices);
        // Dropping a profile whose pieces are inconsistent still leaves the pixels loaded.
        EXPECT_TRUE(image.data);
        EXPECT_EQ(image.metadata.iccProfile, test.kept ? profile : std::vector<uint8_t>{});
        EXPECT_EQ(notices, test.kept ? "" : "JPEG colour profile pieces do not make one sequence: dropped\n");
    }
}

TEST(IccProfile, ProfilesTooShortOrTooLargeAreDroppedWithANotice)
{
    TempDir dir;
    struct Case {
        const char* file;
        size_t size;
        const char* notice;
    };
    const Case cases[] = {
        {"short.tif", 40, "TIFF colour profile of 40 bytes is damaged or too large: dropped\n"},
        {"large.tif", (size_t{16} << 20) + 1,
         "TIFF colour profile of 16777217 bytes is damaged or too large: dropped\n"},
        // libspng refuses the chunk itself: the image is read again without it.
        {"large.png", (size_t{16} << 20) + 1, "PNG colour profile or Exif block is damaged or too large: dropped\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        quor_io::ImageMetadata metadata;
        // The profile is filled with byte 7. At 40 bytes it is refused as damaged, and at 16 MiB +
        // 1 = 16777217 bytes as too large.
        metadata.iccProfile.assign(test.size, 7);
        const std::string path = dir.file(test.file);
        ASSERT_EQ(saveRgb(path, &metadata), QUOR_OK);
        std::string notices;
        const quor_io::HostImage image = loadFile(path, &notices);
        // Refusing the profile does not fail the load.
        EXPECT_TRUE(image.data);
        EXPECT_TRUE(image.metadata.iccProfile.empty());
        EXPECT_EQ(notices, test.notice);
    }
}

TEST(IccProfile, ToSrgbConvertsTheColoursOfAnImageWithAlphaAndKeepsItsAlpha)
{
    TempDir dir;
    quor_io::ImageMetadata metadata;
    metadata.iccProfile = quor_test::wideRgbProfile();
    // The pitch is 12 = 3 pixels * 4 bytes. The second pixel's alpha of 0 checks that colours are
    // converted even where a pixel is fully transparent.
    const std::vector<uint8_t> rgba = {200, 30, 40, 255, 10, 220, 90, 0, 128, 128, 250, 77};  // 3 x 1
    std::string path = dir.file("a.png");
    quor_io::SaveSettings settings;
    settings.metadata = &metadata;
    ASSERT_EQ(quor_io::saveImage(path, rgba.data(), QUOR_RGBA8, 1, 3, 12, settings), QUOR_OK);
    quor_io::HostImage image;
    // The final true asks for conversion on load; afterwards the result reports no profile.
    ASSERT_EQ(quor_io::loadImage(path, "", image, 0, 0, 0, {}, {}, true), QUOR_OK);
    EXPECT_EQ(image.surfaceFmt, QUOR_RGBA8);
    EXPECT_TRUE(image.metadata.iccProfile.empty());
    // These are the same colours with alpha removed; LittleCMS converts them with the saved
    // profile to give the reference.
    const std::vector<uint8_t> colours = {200, 30, 40, 10, 220, 90, 128, 128, 250};
    const std::vector<uint8_t> converted =
        quor_test::convertWithLcms(colours, 3, metadata.iccProfile, TYPE_RGB_8, TYPE_RGB_8, 3);
    ASSERT_EQ(converted.size(), 9u);
    for (size_t x = 0; x < 3; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(quor_test::bufferBytes(image.data.get() + 4 * x, 3),
                  std::vector<uint8_t>(converted.begin() + 3 * x, converted.begin() + 3 * x + 3));
        // Each pixel's fourth byte, its alpha, must pass through unchanged.
        EXPECT_EQ(image.data[4 * x + 3], rgba[4 * x + 3]);
    }
}

TEST(Exif, JpegAndPngCarryItAndPillowReadsIt)
{
    TempDir dir;
    quor_io::ImageMetadata metadata;
    const std::vector<uint8_t> block = quor_test::exifBlock(false, 1);
    // The block goes through takeExif first, so the reloaded block is compared with the rebuilt
    // metadata.exif, not with the fixture's block.
    quor_io::takeExif(metadata, block.data(), block.size(), "PNG");
    for (const char* extension : {".jpg", ".png"}) {
        SCOPED_TRACE(extension);
        const std::string path = dir.file(std::string("exif") + extension);
        ASSERT_EQ(saveRgb(path, &metadata), QUOR_OK);
        const quor_test::PillowMetadata found = quor_test::metadataWithPillow(path);
        EXPECT_EQ(found.make, quor_test::kCameraMake);
        EXPECT_EQ(found.dateTime, "2024:05:06_07:08:09");
        EXPECT_EQ(loadFile(path).metadata.exif, metadata.exif);
    }
}

}  // namespace
