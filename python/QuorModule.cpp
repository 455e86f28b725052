// The Python module quor: quor.resize(image, width, height, fit, background)
// on NumPy arrays, a client of the SDK's public C API: the SDK lays the
// result out (quorResizeGetLayout), resizes it in one call
// (quorResizeHostImageLayout, the bytes of the program's chain) and says why
// it refuses (quorGetLastError).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorsdk.h"

namespace py = pybind11;

namespace {

// A refused call or argument; becomes quor.Error(status, reason) in Python.
struct Failure {
    quorStatus_t status;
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

// What the caller asked for, in the SDK's terms.
struct Request {
    std::optional<int64_t> width, height;
    quorFit_t fit;
    std::array<uint16_t, 3> background;
};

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

template <class Sample>
py::array resizeArray(const py::array& image, quorSurfaceFormat_t format, const Request& request)
{
    const uint32_t sourceWidth = sdkSize("input width", image.shape(1));
    const uint32_t sourceHeight = sdkSize("input height", image.shape(0));
    quorResizeLayout_t layout{};
    require(quorResizeGetLayout(sourceWidth, sourceHeight, askedSide("output width", request.width),
                                askedSide("output height", request.height), request.fit, 0, &layout));
    const uint32_t resizedWidth = layout.width, resizedHeight = layout.height;
    // Rows of whole pixels, one after another (a copy only for other strides).
    auto source = py::array_t<Sample, py::array::c_style>::ensure(image);
    if (!source) throw py::error_already_set();

    std::vector<py::ssize_t> shape{resizedHeight, resizedWidth};
    if (image.ndim() == 3) shape.push_back(3);
    py::array_t<Sample> result(shape);
    const size_t pixelBytes = (image.ndim() == 3 ? 3 : 1) * sizeof(Sample);
    // The SDK only reads the source rows.
    const quorHostImage_t src{format, sourceWidth, sourceHeight, sourceWidth * pixelBytes,
                              const_cast<Sample*>(source.data())};
    quorHostImage_t dst{format, resizedWidth, resizedHeight, resizedWidth * pixelBytes, result.mutable_data()};
    {
        py::gil_scoped_release release;
        initialiseDevice();
        require(quorResizeHostImageLayout(&src, &dst, &layout, request.background.data()));
    }
    return std::move(result);
}

std::string shapeText(const py::array& image)
{
    std::string text = "(";
    for (py::ssize_t i = 0; i < image.ndim(); ++i) text += (i > 0 ? ", " : "") + std::to_string(image.shape(i));
    return text + (image.ndim() == 1 ? ",)" : ")");
}

py::array resize(const py::array& image, std::optional<int64_t> width, std::optional<int64_t> height,
                 const std::string& fit, const std::array<int64_t, 3>& background)
{
    const Request request{width, height, fitNamed(fit), backgroundValues(background)};
    const bool gray = image.ndim() == 2;
    if (!gray && !(image.ndim() == 3 && image.shape(2) == 3))
        throw Failure{QUOR_UNSUPPORTED_SURFACE,
                      "image shape " + shapeText(image) + " is neither H x W (gray) nor H x W x 3 (RGB)"};
    if (py::isinstance<py::array_t<uint8_t>>(image))
        return resizeArray<uint8_t>(image, gray ? QUOR_I8 : QUOR_RGB8, request);
    if (py::isinstance<py::array_t<uint16_t>>(image))
        return resizeArray<uint16_t>(image, gray ? QUOR_I16 : QUOR_RGB16, request);
    throw Failure{QUOR_UNSUPPORTED_SURFACE,
                  "image dtype " + py::str(image.dtype()).cast<std::string>() + " is neither uint8 nor uint16"};
}

}  // namespace

PYBIND11_MODULE(quor, module)
{
    module.doc() = "Lanczos image resizing with the Quor image SDK, on NumPy arrays.";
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
        }
    });

    module.def("resize", &resize, py::arg("image"), py::arg("width") = py::none(), py::arg("height") = py::none(),
               py::arg("fit") = "stretch", py::arg("background") = std::array<int64_t, 3>{0, 0, 0},
               R"(Resizes an image with the separable three-lobe Lanczos filter.

image: a NumPy array of uint8 or uint16 samples, H x W (gray) or H x W x 3 (RGB),
    at least 1 x 1 and at most 65535 x 65535 pixels.
width: the result width, 1 to 65535; None follows the aspect ratio of height
    (round(W * height / H)), which must not round to 0.
height: the result height, 1 to 65535; None follows the aspect ratio of width
    (round(H * width / W)), which must not round to 0. At least one of width
    and height is given.
fit: with both sizes, "stretch" (exactly that size), "inside" (the largest
    size within it keeping the aspect ratio), "cover" (the size filled keeping
    the aspect ratio, the centre kept and the rest cropped) or "pad" ("inside"
    centred on the background). With one size every fit is "stretch".
background: the pad's colour, (red, green, blue) in the dtype's range; a gray
    image takes the first value.

Returns a new array of the same dtype and channels, the bytes that quor_resize
writes for the same image and sizes. It shrinks and enlarges by any factor.
The GIL is released while the image is resized, so several threads may resize
at once.

Raises quor.Error (a ValueError) with .status (the SDK status name, for example
"QUOR_INVALID_VALUE") and .reason on a refused image or size.)");
}
