// quor._quor: the SDK's C API and the image-file library on NumPy arrays, for
// the package quor (python/quor), which checks the argument types and
// documents the functions. The SDK lays results out (quorResizeGetLayout),
// resizes in one call (quorResizeHostImageLayout, the bytes of the program's
// chain) and says why it refuses (quorGetLastError); the file library reads,
// writes and says why a file fails. The GIL is released while either works.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imageio/FileMessages.h"
#include "imageio/HostImage.h"
#include "imageio/ImageLoader.h"
#include "imageio/ImageSaver.h"
#include "imageio/ShrinkOnLoad.h"
#include "quorsdk.h"

namespace py = pybind11;

namespace {

// A refused call or argument; becomes quor.Error(status, reason), a ValueError.
struct Failure {
    quorStatus_t status;
    std::string reason;
};

// A file that cannot be read or written; becomes OSError(reason).
struct FileFailure {
    std::string reason;
};

// A failed SDK call, with the SDK's own reason.
void require(quorStatus_t status)
{
    if (status != QUOR_OK) throw Failure{status, quorGetLastError()};
}

// A Python integer as an SDK size; what no size can be is refused here, the
// rest by the SDK.
uint32_t sdkSize(const char* what, int64_t value)
{
    if (value < 0) throw Failure{QUOR_INVALID_VALUE, std::string(what) + " " + std::to_string(value) + " is negative"};
    if (value > std::numeric_limits<uint32_t>::max())
        throw Failure{QUOR_INVALID_SIZE, std::string(what) + " " + std::to_string(value) + " does not fit 32 bits"};
    return static_cast<uint32_t>(value);
}

// A side of the result: None is not given (the SDK reads 0 as "derive it"), so 0 itself is refused.
uint32_t askedSide(const char* what, const std::optional<int64_t>& side)
{
    if (!side.has_value()) return 0;
    const uint32_t asked = sdkSize(what, *side);
    if (asked == 0)
        throw Failure{QUOR_INVALID_VALUE,
                      std::string(what) + " 0 is below the minimum of " + std::to_string(QUOR_MIN_IMAGE_SIZE)};
    return asked;
}

quorFit_t fitNamed(const std::string& name)
{
    const std::pair<const char*, quorFit_t> fits[] = {
        {"stretch", QUOR_FIT_STRETCH}, {"inside", QUOR_FIT_INSIDE}, {"cover", QUOR_FIT_COVER}, {"pad", QUOR_FIT_PAD}};
    for (const auto& [known, fit] : fits)
        if (name == known) return fit;
    throw Failure{QUOR_INVALID_VALUE, "fit '" + name + "' is none of stretch, inside, cover and pad"};
}

// The pad's colour as the SDK takes it; its range for the image's samples is the SDK's to check.
std::array<uint16_t, 3> backgroundValues(const std::array<int64_t, 3>& background)
{
    std::array<uint16_t, 3> values{};
    for (size_t c = 0; c < values.size(); ++c) {
        if (background[c] < 0 || background[c] > std::numeric_limits<uint16_t>::max())
            throw Failure{QUOR_INVALID_VALUE, "background value " + std::to_string(background[c]) +
                                                  " is outside the range 0 to 65535"};
        values[c] = static_cast<uint16_t>(background[c]);
    }
    return values;
}

// Selects device 0 once for the process.
void initialiseDevice()
{
    static std::once_flag once;
    static quorStatus_t status = QUOR_OK;
    static std::string reason;
    std::call_once(once, [] {
        status = quorInit(1u, 0);
        reason = quorGetLastError();
    });
    if (status != QUOR_OK) throw Failure{status, reason};
}

std::string shapeText(const py::array& image)
{
    std::string text = "(";
    for (py::ssize_t i = 0; i < image.ndim(); ++i) text += (i > 0 ? ", " : "") + std::to_string(image.shape(i));
    return text + (image.ndim() == 1 ? ",)" : ")");
}

// The host format of an array by its dtype and channels (the last axis of a
// three-dimensional one): gray, gray and alpha, RGB, RGBA.
quorSurfaceFormat_t arrayFormat(const py::array& image)
{
    constexpr quorSurfaceFormat_t kFormats[2][4] = {{QUOR_I8, QUOR_IA8, QUOR_RGB8, QUOR_RGBA8},
                                                    {QUOR_I16, QUOR_IA16, QUOR_RGB16, QUOR_RGBA16}};
    const py::ssize_t channels = image.ndim() == 2 ? 1 : image.ndim() == 3 ? image.shape(2) : 0;
    if (channels < 1 || channels > 4)
        throw Failure{QUOR_UNSUPPORTED_SURFACE,
                      "image shape " + shapeText(image) + " is none of H x W, H x W x 2, H x W x 3 and H x W x 4"};
    if (py::isinstance<py::array_t<uint8_t>>(image)) return kFormats[0][channels - 1];
    if (py::isinstance<py::array_t<uint16_t>>(image)) return kFormats[1][channels - 1];
    throw Failure{QUOR_UNSUPPORTED_SURFACE,
                  "image dtype " + py::str(image.dtype()).cast<std::string>() + " is neither uint8 nor uint16"};
}

// The array's rows as the SDK reads them: the array itself when it is
// C-contiguous with native samples, else a C-contiguous copy (never a
// misread of other strides).
template <class Sample>
py::array_t<Sample, py::array::c_style> contiguousRows(const py::array& image)
{
    auto rows = py::array_t<Sample, py::array::c_style>::ensure(image);
    if (!rows) throw py::error_already_set();
    return rows;
}

// An array of height x width pixels of the format's samples: the result's buffer.
py::array newImage(quorSurfaceFormat_t format, uint32_t width, uint32_t height)
{
    const quorSurfaceFormatInfo_t traits = quor_io::formatTraits(format);
    std::vector<py::ssize_t> shape{height, width};
    if (traits.channels > 1) shape.push_back(traits.channels);
    if (traits.bytesPerSample == 1) return py::array_t<uint8_t>(shape);
    return py::array_t<uint16_t>(shape);
}

// Whether the array's pixels lie packed along each row, rows a whole row or
// more apart downwards (a C-contiguous array, a crop of one, every n-th row):
// the SDK then reads them in place, with the row stride as the pitch.
bool packedRows(const py::array& image, size_t pixelBytes)
{
    const auto sampleBytes = static_cast<py::ssize_t>(image.itemsize());
    if (image.ndim() == 3 && image.strides(2) != sampleBytes) return false;
    return image.strides(1) == static_cast<py::ssize_t>(pixelBytes) &&
           image.strides(0) >= image.shape(1) * static_cast<py::ssize_t>(pixelBytes);
}

template <class Sample>
py::array resizeRows(const py::array& image, quorSurfaceFormat_t format, const quorResizeLayout_t& layout,
                     const std::array<uint16_t, 3>& background)
{
    const size_t pixelBytes = quor_io::formatTraits(format).bytesPerPixel;
    const bool inPlace = packedRows(image, pixelBytes);
    const py::array source = inPlace ? image : py::array(contiguousRows<Sample>(image));
    py::array result = newImage(format, layout.width, layout.height);
    const uint32_t width = static_cast<uint32_t>(image.shape(1)), height = static_cast<uint32_t>(image.shape(0));
    const size_t pitch = inPlace ? static_cast<size_t>(image.strides(0)) : width * pixelBytes;
    // The SDK only reads the source rows.
    const quorHostImage_t src{format, width, height, pitch, const_cast<void*>(source.data())};
    quorHostImage_t dst{format, layout.width, layout.height, layout.width * pixelBytes, result.mutable_data()};
    {
        py::gil_scoped_release release;
        initialiseDevice();
        require(quorResizeHostImageLayout(&src, &dst, &layout, background.data()));
    }
    return result;
}

// The layout of a source of sourceWidth x sourceHeight for the asked sides and fit.
quorResizeLayout_t layoutFor(int64_t sourceWidth, int64_t sourceHeight, const std::optional<int64_t>& width,
                             const std::optional<int64_t>& height, quorFit_t fit)
{
    quorResizeLayout_t layout{};
    require(quorResizeGetLayout(sdkSize("input width", sourceWidth), sdkSize("input height", sourceHeight),
                                askedSide("output width", width), askedSide("output height", height), fit, 0,
                                &layout));
    return layout;
}

std::pair<uint32_t, uint32_t> resultSize(int64_t sourceWidth, int64_t sourceHeight, std::optional<int64_t> width,
                                         std::optional<int64_t> height, const std::string& fit)
{
    const quorResizeLayout_t layout = layoutFor(sourceWidth, sourceHeight, width, height, fitNamed(fit));
    return {layout.width, layout.height};
}

py::array resize(const py::array& image, std::optional<int64_t> width, std::optional<int64_t> height, const std::string& fit,
                 const std::array<int64_t, 3>& background)
{
    const quorFit_t fitKind = fitNamed(fit);
    const std::array<uint16_t, 3> backgroundSamples = backgroundValues(background);
    const quorSurfaceFormat_t format = arrayFormat(image);
    const quorResizeLayout_t layout = layoutFor(image.shape(1), image.shape(0), width, height, fitKind);
    if (quor_io::formatTraits(format).bytesPerSample == 1)
        return resizeRows<uint8_t>(image, format, layout, backgroundSamples);
    return resizeRows<uint16_t>(image, format, layout, backgroundSamples);
}

// What the file library said about a file that it still read or wrote (a
// dropped profile, a renamed output), passed on to stderr as the program does.
void passOn(const std::string& messages) { std::fputs(messages.c_str(), stderr); }

// The first line of what the file library said, without its newline.
std::string firstLine(const std::string& messages, const char* otherwise)
{
    const std::string line = messages.substr(0, messages.find('\n'));
    return line.empty() ? otherwise : line;
}

// Loads a file into image, its messages kept for the error; throws FileFailure
// (a file that cannot be read) or Failure (an image beyond the SDK's limits).
void loadFile(const std::string& path, quor_io::HostImage& image, const quor_io::DecodeScale& decodeScale)
{
    std::string messages;
    quorStatus_t status = QUOR_OK;
    {
        const quor_io::MessageCapture capture(messages);
        // The program's default pixel limit: a small file cannot claim a huge buffer.
        status = quor_io::loadImage(path, path, image, 0, 0, 0, {0, 0, quor_io::kDefaultMaxPixels}, decodeScale);
    }
    if (status == QUOR_INVALID_SIZE)
        throw Failure{status, "image " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                  " of " + path + " is beyond the limit of " +
                                  std::to_string(quor_io::kDefaultMaxPixels) + " pixels"};
    if (status != QUOR_OK) throw FileFailure{path + ": " + firstLine(messages, quorGetStatusName(status))};
    passOn(messages);
}

// Writes rows with the writer the path's extension names; throws FileFailure
// when the writer fails and Failure when the file type refuses the format.
void saveFile(std::string path, const void* rows, quorSurfaceFormat_t format, uint32_t width, uint32_t height,
              const quor_io::SaveSettings& settings)
{
    const std::string named = path;
    std::string messages;
    quorStatus_t status = QUOR_OK;
    {
        const quor_io::MessageCapture capture(messages);
        const uint32_t pitch = width * quor_io::formatTraits(format).bytesPerPixel;
        status = quor_io::saveImage(path, static_cast<const uint8_t*>(rows), format, height, width, pitch, settings);
    }
    const std::string reason = named + ": " + firstLine(messages, quorGetStatusName(status));
    if (status == QUOR_UNSUPPORTED_FORMAT) throw Failure{status, reason};
    if (status != QUOR_OK) throw FileFailure{reason};
    passOn(messages);
}

py::bytes bytesOf(const std::vector<uint8_t>& data)
{
    return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

// A loaded image as a C-contiguous array in red, green, blue order, and what the file carried.
py::tuple imageAndInfo(const quor_io::HostImage& image)
{
    const bool blueFirst = image.surfaceFmt == QUOR_BGR8;
    const quorSurfaceFormat_t format = blueFirst ? QUOR_RGB8 : image.surfaceFmt;
    const quorSurfaceFormatInfo_t traits = quor_io::formatTraits(format);
    py::array pixels = newImage(format, image.width, image.height);
    auto* out = static_cast<uint8_t*>(pixels.mutable_data());
    const size_t rowBytes = size_t{image.width} * traits.bytesPerPixel;
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t* row = out + y * rowBytes;
        std::memcpy(row, image.data.get() + size_t{y} * image.pitch, rowBytes);
        if (blueFirst)
            for (size_t x = 0; x < rowBytes; x += 3) std::swap(row[x], row[x + 2]);
    }
    py::dict info;
    info["bits"] = traits.bitsPerChannel;
    info["max_value"] = image.maxValue;
    if (!image.metadata.iccProfile.empty()) info["icc_profile"] = bytesOf(image.metadata.iccProfile);
    if (!image.metadata.exif.empty()) info["exif"] = bytesOf(image.metadata.exif);
    return py::make_tuple(std::move(pixels), std::move(info));
}

py::tuple readFile(const std::string& path)
{
    quor_io::HostImage image;
    {
        py::gil_scoped_release release;
        initialiseDevice();
        loadFile(path, image, {});
    }
    return imageAndInfo(image);
}

// A block given by the caller, taken as the readers take a file's: checked,
// and dropped with a notice when damaged.
quor_io::ImageMetadata callerMetadata(const std::string& iccProfile, const std::string& exif)
{
    quor_io::ImageMetadata metadata;
    const auto* profile = reinterpret_cast<const uint8_t*>(iccProfile.data());
    const auto* tiff = reinterpret_cast<const uint8_t*>(exif.data());
    if (!iccProfile.empty()) quor_io::takeIccProfile(metadata, profile, iccProfile.size(), "given");
    if (!exif.empty()) quor_io::takeExif(metadata, tiff, exif.size(), "given");
    return metadata;
}

void writeFile(const std::string& path, const py::array& image, int quality, const std::string& iccProfile,
           const std::string& exif)
{
    if (quality < 1 || quality > 100)
        throw Failure{QUOR_INVALID_VALUE, "quality " + std::to_string(quality) + " is outside 1 to 100"};
    const quorSurfaceFormat_t format = arrayFormat(image);
    const uint32_t width = sdkSize("image width", image.shape(1)), height = sdkSize("image height", image.shape(0));
    if (width == 0 || height == 0) throw Failure{QUOR_INVALID_VALUE, "image shape " + shapeText(image) + " is empty"};
    const py::array rows = quor_io::formatTraits(format).bytesPerSample == 1 ? py::array(contiguousRows<uint8_t>(image))
                                                                               : py::array(contiguousRows<uint16_t>(image));
    const quor_io::ImageMetadata metadata = callerMetadata(iccProfile, exif);
    quor_io::SaveSettings settings;
    settings.quality = quality;
    settings.metadata = &metadata;
    py::gil_scoped_release release;
    saveFile(path, rows.data(), format, width, height, settings);
}

// One file as the program makes it: decoded at a reduced size where the
// result allows, turned upright, laid out from the file's whole size,
// resized, and saved with the source's sample range and, unless stripped,
// its profile and Exif block.
void thumbnail(const std::string& source, const std::string& destination, std::optional<int64_t> width,
               std::optional<int64_t> height,
               const std::string& fit, int quality, bool strip)
{
    if (quality < 1 || quality > 100)
        throw Failure{QUOR_INVALID_VALUE, "quality " + std::to_string(quality) + " is outside 1 to 100"};
    const uint32_t askedWidth = askedSide("output width", width), askedHeight = askedSide("output height", height);
    const quorFit_t fitKind = fitNamed(fit);
    py::gil_scoped_release release;
    initialiseDevice();
    quor_io::HostImage image;
    loadFile(source, image, quor_io::shrinkOnLoad(askedWidth, askedHeight, fitKind, 0));
    quorResizeLayout_t layout{};
    require(quorResizeGetLayout(image.fullWidth, image.fullHeight, askedWidth, askedHeight, fitKind, 0, &layout));
    const size_t pixelBytes = quor_io::formatTraits(image.surfaceFmt).bytesPerPixel;
    std::vector<uint8_t> rows(size_t{layout.width} * layout.height * pixelBytes);
    const quorHostImage_t src{image.surfaceFmt, image.width, image.height, image.pitch, image.data.get()};
    quorHostImage_t dst{image.surfaceFmt, layout.width, layout.height, layout.width * pixelBytes, rows.data()};
    require(quorResizeHostImageLayout(&src, &dst, &layout, nullptr));
    quor_io::SaveSettings settings;
    settings.maxValue = image.maxValue;
    settings.blueFirst = image.surfaceFmt == QUOR_BGR8;
    settings.quality = quality;
    settings.metadata = strip ? nullptr : &image.metadata;
    saveFile(destination, rows.data(), image.surfaceFmt, layout.width, layout.height, settings);
}

}  // namespace

PYBIND11_MODULE(_quor, module)
{
    module.doc() = "The Quor image SDK and image-file library on NumPy arrays (use the package quor).";
    int major = 0, minor = 0, patch = 0;
    quorGetVersion(&major, &minor, &patch);
    module.attr("__version__") = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);

    static py::exception<Failure> error(module, "Error", PyExc_ValueError);
    error.doc() = "A refused image or size, or a failed SDK call: .status is the SDK status name, .reason says why.";
    py::register_exception_translator([](std::exception_ptr pointer) {
        try {
            if (pointer) std::rethrow_exception(pointer);
        } catch (const Failure& failure) {
            const char* name = quorGetStatusName(failure.status);
            py::object exception = py::reinterpret_borrow<py::object>(error)(std::string(name) + ": " + failure.reason);
            exception.attr("status") = name;
            exception.attr("reason") = failure.reason;
            PyErr_SetObject(error.ptr(), exception.ptr());
        } catch (const FileFailure& failure) {
            PyErr_SetString(PyExc_OSError, failure.reason.c_str());
        }
    });

    // The package checks the types and documents each function.
    module.def("resize", &resize);
    module.def("result_size", &resultSize);
    module.def("read", &readFile);
    module.def("write", &writeFile);
    module.def("thumbnail", &thumbnail);
}
