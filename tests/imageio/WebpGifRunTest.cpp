// The program on WebP and GIF files made by the reference encoders (cwebp,
// Pillow): the sizes and channels of the results, lossless WebP against the
// same image as PNG, metadata carried and animations.
#include <gtest/gtest.h>

#include <cmath>

#include "imageio/PngFile.h"
#include "imageio/TestFiles.h"

namespace {

using quor_test::LoadedImage;

// Fixture that runs the resize program inside a temporary directory held by each test, so the
// short file names the tests pass resolve there; gtest builds a fresh fixture, and so a fresh
// directory, for every test.
class WebpGifRun : public testing::Test {
protected:
    // Runs the binary named by QUOR_RESIZE_BINARY with the test's directory as its working
    // directory, and returns its exit code and captured output.
    quor_test::ProgramResult run(std::vector<std::string> arguments) const
    {
        return quor_test::runProgram(QUOR_RESIZE_BINARY, arguments, dir_.path().string());
    }
    std::string path(const std::string& name) const { return dir_.file(name); }
    // Encodes `input` to `output` with cwebp, placing the options between -quiet and the file
    // names; it is true only when cwebp exits with 0.
    bool cwebp(const std::vector<std::string>& options, const std::string& input, const std::string& output) const
    {
        std::vector<std::string> arguments = {"-quiet"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {path(input), "-o", path(output)});
        // No working directory is given here, so both files are passed as the paths built by
        // path().
        return quor_test::runProgram("/usr/bin/cwebp", arguments).exitCode == 0;
    }

    quor_test::TempDir dir_;
};

TEST_F(WebpGifRun, LosslessWebpResizesToTheSameBytesAsThePngOfTheImage)
{
    // Resized to 64 wide, the 150x97 source keeps its aspect: 64 * 97 / 150 = 41.4, hence the
    // height of 41 checked below.
    ASSERT_TRUE(quor_test::writeWithPillow(path("in.png"), "RGB", 150, 97));
    ASSERT_TRUE(cwebp({"-lossless"}, "in.png", "in.webp"));
    ASSERT_EQ(run({"-i", "in.png", "-o", "from_png.png", "-outputWidth", "64"}).exitCode, 0);
    // Decoding lossless WebP must yield the PNG's pixels, so the two PNG results can be compared
    // byte for byte.
    ASSERT_EQ(run({"-i", "in.webp", "-o", "from_webp.png", "-outputWidth", "64"}).exitCode, 0);
    // Written lossless, the result is the PNG result's pixels again.
    ASSERT_EQ(run({"-i", "in.webp", "-o", "lossless.webp", "-outputWidth", "64", "-lossless"}).exitCode, 0);
    // dwebp turns the program's WebP output back into a PNG that loadPng can read.
    const quor_test::ProgramResult back =
        quor_test::runProgram("/usr/bin/dwebp", {"-quiet", path("lossless.webp"), "-o", path("lossless.png")});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    const LoadedImage png = quor_test::loadWith(quor_io::loadPng, path("from_png.png"));
    ASSERT_EQ(png.status, QUOR_OK);
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 41u);
    EXPECT_EQ(quor_test::loadWith(quor_io::loadPng, path("from_webp.png")).bytes(), png.bytes());
    EXPECT_EQ(quor_test::loadWith(quor_io::loadPng, path("lossless.png")).bytes(), png.bytes());
}

// A smooth photo-like image with a fine texture, as lossless WebP and as PNG.
bool writeSmoothPhoto(const std::string& webp, const std::string& png, uint32_t width, uint32_t height)
{
    // The script takes the WebP path, the PNG path, the width and the height as argv 1 to 4, and
    // saves the same array to both files, the WebP lossless.
    const char* script =
        "import sys\n"
        "import numpy as np\n"
        "from PIL import Image\n"
        "w, h = int(sys.argv[3]), int(sys.argv[4])\n"
        "y, x = np.mgrid[0:h, 0:w]\n"
        "u, v, grain = x / w, y / h, (x * 7919 + y * 104729) % 13 - 6\n"
        "c = [60 + 90 * v + 40 * np.sin(6 * u + 2 * k) * np.cos(4 * v - k) + grain for k in range(3)]\n"
        "im = Image.fromarray(np.clip(np.stack(c, -1), 0, 255).astype(np.uint8))\n"
        "im.save(sys.argv[1], lossless=True)\n"
        "im.save(sys.argv[2])\n";
    // True only when the script exits with 0.
    return quor_test::runProgram("/usr/bin/python3", {"-c", script, webp, png, std::to_string(width),
                                                      std::to_string(height)})
               .exitCode == 0;
}

TEST_F(WebpGifRun, StillWebpShrinksOnLoadCloseToTheWholeDecodeUnlessExactDecode)
{
    // Going from 1600x1200 to 150 wide gives 150 * 1200 / 1600 = 112.5, rounded to the 113 rows
    // checked; the notice expects a shrink on load by 4, to 400x300, which is still wider than the
    // target.
    ASSERT_TRUE(writeSmoothPhoto(path("photo.webp"), path("photo.png"), 1600, 1200));
    const quor_test::ProgramResult shrunk = run({"-i", "photo.webp", "-o", "shrunk.png", "-outputWidth", "150"});
    ASSERT_EQ(shrunk.exitCode, 0) << shrunk.err;
    EXPECT_NE(shrunk.out.find("Input image size: 1600x1200 pixels\nDecoded at 1/4: 400x300 pixels\n"), std::string::npos)
        << shrunk.out;
    const quor_test::ProgramResult exact =
        run({"-i", "photo.webp", "-o", "exact.png", "-outputWidth", "150", "-exactDecode"});
    ASSERT_EQ(exact.exitCode, 0) << exact.err;
    // With -exactDecode the whole image is decoded, so the notice must be absent and the result
    // must equal the resize of the PNG.
    EXPECT_EQ(exact.out.find("Decoded at"), std::string::npos);
    ASSERT_EQ(run({"-i", "photo.png", "-o", "from_png.png", "-outputWidth", "150"}).exitCode, 0);

    const std::vector<uint8_t> whole = quor_test::loadWith(quor_io::loadPng, path("exact.png")).bytes();
    const LoadedImage reducedImage = quor_test::loadWith(quor_io::loadPng, path("shrunk.png"));
    const std::vector<uint8_t> reduced = reducedImage.bytes();
    EXPECT_EQ(whole, quor_test::loadWith(quor_io::loadPng, path("from_png.png")).bytes());
    ASSERT_EQ(reducedImage.width, 150u);
    ASSERT_EQ(reducedImage.height, 113u);
    ASSERT_EQ(reduced.size(), whole.size());
    // The shrink on load must change the bytes; this also keeps `squares` above zero for the
    // division below.
    ASSERT_NE(reduced, whole);
    double squares = 0;
    for (size_t i = 0; i < whole.size(); ++i) squares += std::pow(whole[i] - reduced[i], 2);
    // Peak signal-to-noise ratio over all samples is 10 log10(255² N / sum of squared
    // differences); 45 dB allows a mean squared error of about 65025 / 31623 ≈ 2.06.
    const double psnr = 10 * std::log10(255.0 * 255.0 * static_cast<double>(whole.size()) / squares);
    EXPECT_GE(psnr, 45.0);
}

TEST_F(WebpGifRun, FilesResizeToTheExpectedSizesWithAlphaKeptInPng)
{
    ASSERT_TRUE(quor_test::writeWithPillow(path("rgb.png"), "RGB", 120, 90));
    ASSERT_TRUE(quor_test::writeWithPillow(path("rgba.png"), "RGBA", 120, 90));
    // One lossy WebP without alpha, one lossy and one lossless with alpha, all from the same
    // Pillow pattern.
    ASSERT_TRUE(cwebp({"-q", "75"}, "rgb.png", "lossy.webp"));
    ASSERT_TRUE(cwebp({"-q", "75"}, "rgba.png", "alpha.webp"));
    ASSERT_TRUE(cwebp({"-lossless"}, "rgba.png", "alpha_lossless.webp"));
    ASSERT_TRUE(quor_test::writeWithPillow(path("opaque.gif"), "P", 120, 90));
    // A palette GIF with transparency index 5, written interlaced, so its holes must come out as
    // alpha.
    ASSERT_TRUE(quor_test::writeWithPillow(path("clear.gif"), "P", 120, 90, "{'transparency': 5, 'interlace': True}"));
    struct Case {
        const char* input;
        const char* output;
        uint32_t channels;  // of the PNG result; with 4, its alpha is checked
    };
    // Each case resizes 120x90 to 48 wide, which gives 48 * 90 / 120 = 36 rows; WebP outputs are
    // also read back through Pillow.
    const Case cases[] = {
        {"lossy.webp", "a.png", 3},       {"opaque.gif", "b.png", 3},         {"lossy.webp", "c.webp", 3},
        {"alpha.webp", "d.png", 4},       {"alpha_lossless.webp", "e.png", 4}, {"clear.gif", "f.png", 4},
        {"alpha.webp", "g.webp", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + std::string(" to ") + c.output);
        const quor_test::ProgramResult result = run({"-i", c.input, "-o", c.output, "-outputWidth", "48"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const quor_test::PillowImage image = quor_test::readWithPillow(path(c.output));
        EXPECT_EQ(image.width, 48u);
        EXPECT_EQ(image.height, 36u);
        // Opaque inputs must give RGB and inputs with alpha must give RGBA, whatever the output
        // format.
        EXPECT_EQ(image.mode, c.channels == 4 ? "RGBA" : "RGB");
        if (c.channels != 4) continue;
        // The pattern's alpha of 200 (cwebp) or the GIF's holes survive the
        // resize: one source pixel in 16 is transparent, and each result
        // pixel takes about six at this shrink, so some come out near 5/6 opaque.
        int lowest = 255;
        // Alpha is every fourth sample from index 3 of the RGBA data; a lowest value under 230
        // shows transparency reached the result instead of being flattened to 255.
        for (size_t i = 3; i < image.samples.size(); i += 4) lowest = std::min(lowest, image.samples[i]);
        EXPECT_LT(lowest, 230);
    }
}

TEST_F(WebpGifRun, ProfileAndExifAreCarriedFromWebpToWebpUnlessStripped)
{
    // Pillow stores the Exif block with JPEG's "Exif\0\0" prefix, as some writers do.
    const char* write =
        "import sys\n"
        "from PIL import Image, ImageCms\n"
        "im = Image.new('RGB', (80, 60), (120, 60, 30))\n"
        "exif = Image.Exif()\n"
        "exif[0x010F] = 'QuorCam'\n"
        "exif[0x0132] = '2024:05:06 07:08:09'\n"
        "icc = ImageCms.ImageCmsProfile(ImageCms.createProfile('LAB')).tobytes()\n"
        "im.save(sys.argv[1], quality=80, icc_profile=icc, exif=exif.tobytes())\n";
    // Writes an 80x60 lossy WebP that carries both an ICC profile and an Exif block.
    ASSERT_EQ(quor_test::runProgram("/usr/bin/python3", {"-c", write, path("in.webp")}).exitCode, 0);
    // Prints the size, a SHA-256 of the ICC profile or None, and the sorted Exif tags, so one
    // string comparison covers all three.
    const char* read =
        "import sys\n"
        "import hashlib\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "icc = im.info.get('icc_profile')\n"
        "print(im.size, hashlib.sha256(icc).hexdigest() if icc else None, sorted(im.getexif().items()))\n";
    auto metadataOf = [&](const std::string& name) {
        return quor_test::runProgram("/usr/bin/python3", {"-c", read, path(name)}).out;
    };
    // A width of 80 equals the source's, so the size printed for the outputs matches the source's
    // too.
    ASSERT_EQ(run({"-i", "in.webp", "-o", "out.webp", "-outputWidth", "80"}).exitCode, 0);
    ASSERT_EQ(run({"-i", "in.webp", "-o", "stripped.webp", "-outputWidth", "80", "-strip"}).exitCode, 0);
    const std::string source = metadataOf("in.webp");
    // Without this check, a reader that lost the Exif would let the equality below pass with
    // nothing carried.
    ASSERT_NE(source.find("QuorCam"), std::string::npos) << source;
    EXPECT_EQ(metadataOf("out.webp"), source);
    // -strip removes both blocks: no profile, no Exif tags, size unchanged.
    EXPECT_EQ(metadataOf("stripped.webp"), "(80, 60) None []\n");
}

TEST_F(WebpGifRun, AnimatedWebpGivesItsFirstFrameWithANotice)
{
    // Two 90x60 lossless frames of different solid colours.
    const char* write =
        "import sys\n"
        "from PIL import Image\n"
        "frames = [Image.new('RGB', (90, 60), c) for c in ((200, 30, 40), (10, 220, 90))]\n"
        "frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:], duration=50, lossless=True)\n";
    ASSERT_EQ(quor_test::runProgram("/usr/bin/python3", {"-c", write, path("anim.webp")}).exitCode, 0);
    // Going from 90x60 to 30 wide gives 30 * 60 / 90 = 20 rows.
    const quor_test::ProgramResult result = run({"-i", "anim.webp", "-o", "out.png", "-outputWidth", "30"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("WebP file is an animation of 2 frames: its first frame is read\n"), std::string::npos)
        << result.err;
    const quor_test::PillowImage image = quor_test::readWithPillow(path("out.png"));
    EXPECT_EQ(image.width, 30u);
    EXPECT_EQ(image.height, 20u);
    ASSERT_FALSE(image.samples.empty());
    // The first pixel must be exactly the first frame's colour, because a solid lossless frame
    // leaves no room for rounding.
    EXPECT_EQ(std::vector<int>(image.samples.begin(), image.samples.begin() + 3), (std::vector<int>{200, 30, 40}));
}

}  // namespace
