// Loading by extension, the format tables, raw files and folder mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

#include "imageio/BmpFile.h"
#include "imageio/ImageLoader.h"
#include "imageio/PnmFile.h"
#include "imageio/TestFiles.h"
#include "imageio/TiffFile.h"

namespace {

using quor_io::HostImage;
using quor_test::TempDir;
using quor_test::writeFile;

// A load's status together with what it wrote to stderr.
struct Loaded {
    quorStatus_t status;
    std::string err;
};

// Raw sizes default to 0, meaning the file is not raw; the output name is fixed to out.ppm and
// checked as outputFileName.
Loaded loadCapturing(const std::string& path, HostImage& image, uint32_t rawHeight = 0, uint32_t rawWidth = 0,
                     uint32_t rawBits = 0)
{
    testing::internal::CaptureStderr();
    const quorStatus_t status = quor_io::loadImage(path, "out.ppm", image, rawHeight, rawWidth, rawBits);
    return {status, testing::internal::GetCapturedStderr()};
}

// A one-row PNM of width pixels, every sample at maxval for P2 text and a zero-byte raster
// otherwise; P6 and P16 count as colour, and a maxval above 255 takes two bytes per sample: P6,
// 1023, width 2 gives 12 bytes.
std::string pnm(const std::string& magic, uint32_t maxval, uint32_t width = 2)
{
    const uint32_t channels = magic == "P6" || magic == "P16" ? 3 : 1;
    const uint32_t bytes = maxval > 255 ? 2 : 1;
    const std::string header = magic + " " + std::to_string(width) + " 1 " + std::to_string(maxval) + "\n";
    if (magic == "P2") {
        std::string samples;
        for (uint32_t x = 0; x < width; ++x) samples += std::to_string(maxval) + " ";
        return header + samples;
    }
    return header + std::string(width * channels * bytes, '\0');
}

TEST(LoadImage, FormatAndBitsFollowTheReadersResults)
{
    TempDir dir;
    const uint8_t rgb[12] = {};
    // These four are written by the program's own savers, and their cases below have empty
    // contents.
    ASSERT_EQ(quor_io::saveTiff(dir.file("colour16.tif"), quor_test::pixelsOf(rgb, 2, 1, 12, 3, 16)), QUOR_OK);
    ASSERT_EQ(quor_io::saveTiff(dir.file("gray8.TIFF"), quor_test::pixelsOf(rgb, 4, 1, 4, 1, 8)), QUOR_OK);
    ASSERT_EQ(quor_io::saveBmp(dir.file("colour.bmp"), quor_test::pixelsOf(rgb, 2, 1, 8, 3)), QUOR_OK);
    ASSERT_EQ(quor_io::saveBmp(dir.file("gray.dib"), quor_test::pixelsOf(rgb, 4, 1, 4, 1)), QUOR_OK);
    struct Case {
        std::string name;
        std::string contents;  // empty: the file was written above
        quorSurfaceFormat_t format;
        uint32_t bitsPerChannel;
        uint32_t maxValue;  // the file's sample range, kept for saving
    };
    // The bits are not just those maxval needs: gray 511 and 300 give 10, colour 1023 gives RGB12
    // with 12, P16 at 16383 gives 16, while maxValue keeps the file's own range.
    const Case cases[] = {
        {"picture.PPM", pnm("P5", 255), QUOR_I8, 8, 255},  // the magic, not the extension, decides gray
        {"nine.pgm", pnm("P5", 511), QUOR_I10, 10, 511},
        {"ten.ppm", pnm("P6", 1023), QUOR_RGB12, 12, 1023},
        {"twelve.pgm", pnm("P5", 4095), QUOR_I12, 12, 4095},
        {"hundred.pgm", pnm("P5", 100), QUOR_I8, 8, 100},
        {"three-hundred.pgm", pnm("P5", 300), QUOR_I10, 10, 300},
        {"fourteen.pgm16", pnm("P15", 16383), QUOR_I14, 14, 16383},
        {"fourteen.ppm16", pnm("P16", 16383), QUOR_RGB16, 16, 16383},
        {"sixteen.pgm", pnm("P2", 65535), QUOR_I16, 16, 65535},
        {"colour8.ppm", pnm("P6", 255), QUOR_RGB8, 8, 255},
        {"colour16.tif", "", QUOR_RGB16, 16, 65535},
        {"gray8.TIFF", "", QUOR_I8, 8, 255},
        {"colour.bmp", "", QUOR_BGR8, 8, 255},
        {"gray.dib", "", QUOR_I8, 8, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the PNM cases are written here, under the case's name, so the extension also takes
        // part.
        if (!c.contents.empty()) writeFile(dir.file(c.name), c.contents);
        HostImage image;
        const Loaded loaded = loadCapturing(dir.file(c.name), image);
        ASSERT_EQ(loaded.status, QUOR_OK) << loaded.err;
        // A good load prints nothing on stderr.
        EXPECT_EQ(loaded.err, "");
        EXPECT_EQ(image.surfaceFmt, c.format);
        EXPECT_EQ(image.bitsPerChannel, c.bitsPerChannel);
        EXPECT_EQ(image.maxValue, c.maxValue);
        EXPECT_EQ(image.inputFileName, dir.file(c.name));
        EXPECT_EQ(image.outputFileName, "out.ppm");
        EXPECT_NE(image.data, nullptr);
        EXPECT_FALSE(image.isRaw);
    }
}

TEST(LoadImage, FailuresGiveTheirMessageAndStatusAndNoBuffer)
{
    TempDir dir;
    writeFile(dir.file("p3.ppm"), "P3 1 1 255 1 2 3");
    // A 2 x 2 image at maxval 255 needs 4 raster bytes, and only 3 follow.
    writeFile(dir.file("short.ppm"), "P5 2 2 255\nABC");
    writeFile(dir.file("text.tif"), "not a tiff");
    // 60 bytes without the BM signature: INVALID_FORMAT, while a file starting BM that is too
    // short gives IO_ERROR.
    writeFile(dir.file("nobm.bmp"), std::string(60, 'x'));
    writeFile(dir.file("short.bmp"), "BM");
    std::vector<uint8_t> bmp32(58, 0);
    // The BMP header fields at the usual offsets: width 1 at byte 18, height 1 at byte 22 and 32
    // bits per pixel at byte 28, a depth the reader refuses.
    bmp32[0] = 'B', bmp32[1] = 'M', bmp32[18] = 1, bmp32[22] = 1, bmp32[28] = 32;
    writeFile(dir.file("deep.bmp"), bmp32);
    // The .psd extension is refused before the contents are read, with its own message.
    writeFile(dir.file("image.psd"), "8BPS");
    const std::string format = "Input file has unappropriate format\n";
    const std::tuple<std::string, quorStatus_t, std::string> cases[] = {
        {"missing.ppm", QUOR_IO_ERROR, "Can not open input file\n"},
        {"p3.ppm", QUOR_IO_ERROR, format},
        {"short.ppm", QUOR_IO_ERROR, format},
        {"text.tif", QUOR_IO_ERROR, format},
        {"nobm.bmp", QUOR_INVALID_FORMAT, format},
        {"deep.bmp", QUOR_UNSUPPORTED_FORMAT, format},
        {"short.bmp", QUOR_IO_ERROR, format},
        {"image.psd", QUOR_UNSUPPORTED_FORMAT, "Input file has inappropriate extension\n"},
    };
    // With a null error handler libtiff prints nothing, so stderr holds only the loader's own
    // message for text.tif.
    TIFFSetErrorHandler(nullptr);
    for (const auto& [name, status, message] : cases) {
        SCOPED_TRACE(name);
        HostImage image;
        // Standard output is captured and dropped; only stderr is compared.
        testing::internal::CaptureStdout();
        const Loaded loaded = loadCapturing(dir.file(name), image);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(loaded.status, status);
        EXPECT_EQ(loaded.err, message);
        // No failure leaves a buffer behind.
        EXPECT_EQ(image.data, nullptr);
    }
}

TEST(LoadImage, FailedLoadReleasesTheEarlierBuffer)
{
    TempDir dir;
    writeFile(dir.file("good.pgm"), pnm("P5", 255));
    // Claims 2 x 2 samples but holds one byte.
    writeFile(dir.file("bad.pgm"), "P5 2 2 255\nA");
    HostImage image;
    ASSERT_EQ(loadCapturing(dir.file("good.pgm"), image).status, QUOR_OK);
    EXPECT_EQ(loadCapturing(dir.file("bad.pgm"), image).status, QUOR_IO_ERROR);
    // The failed second load also releases the buffer the first load left in the same image.
    EXPECT_EQ(image.data, nullptr);
}

TEST(LoadImage, RawFiles)
{
    TempDir dir;
    std::string bytes(1000, '\0');
    // i * 13 truncated to a byte gives a varied pattern (i = 20 gives 260, stored as 4), so a
    // misplaced byte shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
    writeFile(dir.file("exact.raw"), bytes);
    HostImage image;
    // Arguments are height 10, width 100 and 8 bits: 1000 bytes, exactly the file's size.
    ASSERT_EQ(loadCapturing(dir.file("exact.raw"), image, 10, 100, 8).status, QUOR_OK);
    EXPECT_TRUE(image.isRaw);
    EXPECT_EQ(image.width, 100u);
    EXPECT_EQ(image.height, 10u);
    // One byte per sample and no padding, so the pitch equals the width.
    EXPECT_EQ(image.pitch, 100u);
    EXPECT_EQ(image.surfaceFmt, QUOR_I8);
    EXPECT_EQ(quor_test::bufferBytes(image.data.get(), 1000), quor_test::bytesOf(bytes));

    HostImage wide;
    writeFile(dir.file("wide.RAW"), std::string(40, '\1'));
    // 2 rows of 10 samples at 16 bits take 40 bytes, 20 per row.
    ASSERT_EQ(loadCapturing(dir.file("wide.RAW"), wide, 2, 10, 16).status, QUOR_OK);
    EXPECT_EQ(wide.pitch, 20u);
    EXPECT_EQ(wide.surfaceFmt, QUOR_I16);
    EXPECT_EQ(wide.bitsPerChannel, 16u);

    writeFile(dir.file("short.raw"), bytes.substr(0, 999));
    const std::tuple<const char*, uint32_t, uint32_t, uint32_t> failures[] = {
        {"short.raw", 10, 100, 8},
        {"exact.raw", 0, 0, 0},                  // the sizes of folder mode describe no image
        {"exact.raw", 65536, 65536, 8},          // 4 GiB does not fit the 32-bit sizes
    };
    // Each failure (a byte short, zero sizes, or 65536 * 65536 = 2^32 bytes) must give IO_ERROR,
    // the format message and no buffer.
    for (const auto& [name, height, width, bits] : failures) {
        HostImage failed;
        const Loaded loaded = loadCapturing(dir.file(name), failed, height, width, bits);
        EXPECT_EQ(loaded.status, QUOR_IO_ERROR) << name << " " << height;
        EXPECT_EQ(loaded.err, "Input file has unappropriate format\n");
        EXPECT_EQ(failed.data, nullptr);
    }
}

TEST(EnumerateFiles, SortedVisibleFilesThatMatch)
{
    TempDir dir;
    // A folder whose name matches *.ppm, which must not be listed.
    std::filesystem::create_directories(dir.path() / "in" / "x.ppm");
    for (const char* name : {"b.ppm", "a.ppm", ".hidden.ppm", "c.bmp", "B.ppm", "ab.ppm", "d.PPM", "e.Ppm"})
        writeFile(dir.file(std::string("in/") + name), "x");
    const std::string in = dir.file("in");
    // A pipe would hang the batch; a broken link is listed, to be reported when it fails to load.
    ASSERT_EQ(mkfifo((in + "/p.ppm").c_str(), 0600), 0);
    std::filesystem::create_symlink(in + "/gone.ppm", in + "/l.ppm");
    // Starts non-empty to show that enumerateFiles replaces the list rather than appending to it.
    std::vector<std::string> names = {"stale"};

    // Letters match in any case, in the mask as in the names.
    for (const char* mask : {"/*.ppm", "/*.PPM"}) {
        quor_io::enumerateFiles(in + mask, names);
        // Sorted by bytes, so B.ppm comes before a.ppm; the hidden file, c.bmp, the x.ppm folder
        // and the pipe are absent.
        EXPECT_EQ(names, (std::vector<std::string>{in + "/B.ppm", in + "/a.ppm", in + "/ab.ppm", in + "/b.ppm",
                                                   in + "/d.PPM", in + "/e.Ppm", in + "/l.ppm"}))
            << mask;
    }

    // The backslash is taken as a folder separator, and ? matches one character, so ab.ppm drops
    // out.
    std::string backslashed = in + "\\?.ppm";
    quor_io::enumerateFiles(backslashed, names);
    EXPECT_EQ(names, (std::vector<std::string>{in + "/B.ppm", in + "/a.ppm", in + "/b.ppm", in + "/d.PPM",
                                               in + "/e.Ppm", in + "/l.ppm"}));

    // No match and a missing folder both leave an empty list, clearing the earlier names.
    quor_io::enumerateFiles(in + "/*.tif", names);
    EXPECT_TRUE(names.empty());
    quor_io::enumerateFiles(dir.file("nowhere/*.ppm"), names);
    EXPECT_TRUE(names.empty());

    // Without a folder, names are bare and relative to the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(in);
    quor_io::enumerateFiles("a*", names);
    // Restored before the check, so a failed expectation cannot leave later tests in the wrong
    // folder.
    std::filesystem::current_path(previous);
    EXPECT_EQ(names, (std::vector<std::string>{"a.ppm", "ab.ppm"}));
}

TEST(OutputNameFor, FirstStarBecomesTheIndexAndPercentSTheInputName)
{
    struct Case {
        const char* pattern;
        size_t index;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"out/*.ppm", 0, "in/a.ppm", "out/0.ppm"},
        {"out/*.ppm", 12, "in/a.ppm", "out/12.ppm"},
        {"out/result.ppm", 3, "in/a.ppm", "out/result.ppm"},
        {"out/*_*.ppm", 1, "in/a.ppm", "out/1_*.ppm"},
        {"thumbs/%s_256.jpg", 4, "photos/IMG_0001.JPG", "thumbs/IMG_0001_256.jpg"},
        // Only the last extension goes; both markers, each used.
        {"%s-*-%s.png", 2, "a/b.tar.gz", "b.tar-2-b.tar.png"},
        {"out/%s.ppm", 0, "noextension", "out/noextension.ppm"},
        // A marker inside the input's name is not replaced again.
        {"out/%s_*.ppm", 7, "in/x*%s.ppm", "out/x*%s_7.ppm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quor_io::outputNameFor(c.pattern, c.index, c.input), c.expected) << c.pattern << " " << c.input;
}

TEST(OutputNameFor, TreeRootKeepsTheFoldersBelowIt)
{
    struct Case {
        const char* mask;
        const char* input;
        const char* expected;
    };
    // The mask's folder is the tree root, and the input's folders below it are rebuilt under the
    // pattern's folder; a mask with no folder keeps sub/, and a backslash in the mask separates
    // folders.
    const Case cases[] = {
        {"photos/*.jpg", "photos/2024/rome/a.jpg", "thumbs/2024/rome/a_1.png"},
        {"photos/*.jpg", "photos/a.b.jpg", "thumbs/a.b_1.png"},
        {"photos\\*.jpg", "photos/x/a.jpg", "thumbs/x/a_1.png"},
        {"*.jpg", "sub/a.jpg", "thumbs/sub/a_1.png"},
        {"*.jpg", "a.jpg", "thumbs/a_1.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quor_io::outputNameFor("thumbs/%s_*.png", 1, c.input, quor_io::maskFolder(c.mask)), c.expected)
            << c.mask << " " << c.input;
    }
}

}  // namespace

// Every reader holds the size its header gives to the caller's limits before
// it decodes: a file of each type refused by each limit, silently, with its
// size for the caller to name; a file within the limits loads.
TEST(LoadImage, EveryReaderHoldsItsHeaderToTheLimits)
{
    const TempDir dir;
    std::vector<std::string> files;
    for (const char* name : {"a.png", "a.jpg", "a.tif", "a.bmp"}) {
        files.push_back(dir.file(name));
        ASSERT_TRUE(quor_test::writeWithPillow(files.back(), "RGB", 40, 30));
    }
    files.push_back(dir.file("a.ppm"));
    // The PPM is written by hand: the header, then 40 * 30 * 3 = 3600 raster bytes.
    writeFile(files.back(), "P6\n40 30\n255\n" + std::string(40 * 30 * 3, '\x40'));

    struct Case {
        const char* what;
        quor_io::ImageLimits limits;
        quorStatus_t status;
    };
    // Each limit sits one below the image (39, 29, 1199 = 40 * 30 - 1); a zero field sets no
    // limit, and limits equal to the size pass.
    const Case cases[] = {
        {"width", {39, 0, 0}, QUOR_INVALID_SIZE},
        {"height", {0, 29, 0}, QUOR_INVALID_SIZE},
        {"pixels", {0, 0, 1199}, QUOR_INVALID_SIZE},
        {"all at the size", {40, 30, 1200}, QUOR_OK},
        {"none", {}, QUOR_OK},
    };
    for (const std::string& file : files) {
        for (const Case& c : cases) {
            SCOPED_TRACE(file + ": " + c.what);
            HostImage image;
            testing::internal::CaptureStderr();
            EXPECT_EQ(quor_io::loadImage(file, "out.ppm", image, 0, 0, 0, c.limits), c.status);
            const std::string err = testing::internal::GetCapturedStderr();
            // The header's size is set even on a refusal, so the caller can name it.
            EXPECT_EQ(image.width, 40u);
            EXPECT_EQ(image.height, 30u);
            // A buffer exists exactly when the load succeeded.
            EXPECT_EQ(image.data == nullptr, c.status != QUOR_OK);
            if (c.status != QUOR_OK) {
                EXPECT_EQ(err, "");
            }
        }
    }
}

// A probe tells the size a load would decode the image at, from its header
// alone: a file claiming a huge size in a few bytes is sized, not decoded.
TEST(ProbeImage, GivesTheLoadedSizeFromTheHeaderAlone)
{
    const TempDir dir;
    for (const char* name : {"a.png", "a.jpg", "a.tif", "a.bmp"})
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file(name), "RGB", 40, 30));
    writeFile(dir.file("a.ppm"), "P6\n40 30\n255\n" + std::string(40 * 30 * 3, '\x40'));
    // Stored 30 x 40, upright 40 x 30.
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("turned.jpg"), "RGB", 40, 30, "{'orientation': 6}"));
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("big.jpg"), "RGB", 160, 120));
    // A header with no raster at all: the probe still gives its size.
    writeFile(dir.file("huge.ppm"), "P6\n60000 60000\n255\n");
    // a.png with 60000 x 60000 in its header (at bytes 16 to 23).
    const std::string hugeSize("\0\0\xea\x60\0\0\xea\x60", 8);
    writeFile(dir.file("huge.png"), quor_test::readFile(dir.file("a.png")).replace(16, 8, hugeSize));
    // The PNG signature followed by 8 zero bytes, with no usable header: INVALID_FORMAT and sizes
    // of 0.
    writeFile(dir.file("damaged.png"), "\x89PNG\r\n\x1a\n" + std::string(8, '\0'));
    writeFile(dir.file("a.raw"), std::string(1200, '\0'));
    // Asks for a quarter-size decode of any image: big.jpg at 160 x 120 is probed as 40 x 30.
    const quor_io::DecodeScale quarter = [](uint32_t, uint32_t) { return 4u; };

    struct Case {
        const char* name;
        quor_io::ImageLimits limits;
        quor_io::DecodeScale decodeScale;
        quorStatus_t status;
        uint32_t width, height;
    };
    // Without a scale, big.jpg at 160 x 120 is refused by the 40 x 30 limits; 60000 * 60000 = 3.6
    // billion pixels exceeds the 250 million limit.
    const Case cases[] = {
        {"a.png", {}, {}, QUOR_OK, 40, 30},
        {"a.jpg", {}, {}, QUOR_OK, 40, 30},
        {"a.tif", {}, {}, QUOR_OK, 40, 30},
        {"a.bmp", {}, {}, QUOR_OK, 40, 30},
        {"a.ppm", {40, 30, 1200}, {}, QUOR_OK, 40, 30},
        {"a.ppm", {0, 0, 1199}, {}, QUOR_INVALID_SIZE, 40, 30},
        {"turned.jpg", {}, {}, QUOR_OK, 40, 30},
        {"big.jpg", {}, quarter, QUOR_OK, 40, 30},
        {"big.jpg", {40, 30, 0}, {}, QUOR_INVALID_SIZE, 160, 120},
        {"huge.ppm", {}, {}, QUOR_OK, 60000, 60000},
        {"huge.png", {}, {}, QUOR_OK, 60000, 60000},
        {"huge.ppm", {0, 0, 250000000}, {}, QUOR_INVALID_SIZE, 60000, 60000},
        {"damaged.png", {}, {}, QUOR_INVALID_FORMAT, 0, 0},
        {"a.raw", {}, {}, QUOR_UNSUPPORTED_FORMAT, 0, 0},
        {"absent.ppm", {}, {}, QUOR_IO_ERROR, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start at 7 so the checks show the probe overwrites them, with 0 on a failure.
        uint32_t width = 7, height = 7;
        testing::internal::CaptureStderr();
        EXPECT_EQ(quor_io::probeImage(dir.file(c.name), width, height, c.limits, c.decodeScale), c.status);
        // The probe's stderr is captured and dropped, not checked.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}
