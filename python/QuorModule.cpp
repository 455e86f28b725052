// The Python module quor: quor.resize(image, width, height=None) on NumPy
// arrays, through the SDK's C API with the components the program creates for
// one image, so that both give the same bytes.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/StatusNames.h"
#include "quorsdk.h"

namespace py = pybind11;

namespace {

// The limits of the resize component, and the program's sizing: its scale
// factor and derived height carry a 1 % margin.
constexpr int64_t kMinDimension = 32;
constexpr int64_t kMaxDimension = 65535;
constexpr double kMaxScaleFactor = 40.0;
constexpr double kScaleMargin = 1.01;
constexpr double kHeightMargin = 1.0201;

// A refused call or argument; becomes quor.Error(status, reason) in Python.
struct Failure {
    quorStatus_t status;
    std::string reason;
};

void require(quorStatus_t status, const char* call)
{
    if (status != QUOR_OK) throw Failure{status, std::string(call) + " failed"};
}

// An SDK handle destroyed with its scope.
template <class Handle, quorStatus_t (*Destroy)(Handle)>
class Owned {
public:
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        if (handle_ != nullptr) Destroy(handle_);
    }
    Handle* out() { return &handle_; }
    Handle get() const { return handle_; }

private:
    Handle handle_ = nullptr;
};

// How an array maps onto the SDK: the host format of the import and of the export.
struct Layout {
    quorSurfaceFormat_t importFormat;
    quorSurfaceFormat_t exportFormat;
    uint32_t channels;
};

// The sizes of one resize, checked as the program and the SDK check them.
struct Plan {
    uint32_t width, height;                  // source
    uint32_t resizedWidth, resizedHeight;    // result
    uint32_t maxResizedHeight;               // the component's maximal result height
    double scaleFactor;                      // largest shrinking ratio, with the margin
    bool heightGiven;
};

void checkDimension(const char* what, int64_t value)
{
    if (value < kMinDimension)
        throw Failure{QUOR_INVALID_VALUE, std::string(what) + " " + std::to_string(value) +
                                              " is below the minimum of " + std::to_string(kMinDimension)};
    if (value > kMaxDimension)
        throw Failure{QUOR_INVALID_SIZE, std::string(what) + " " + std::to_string(value) +
                                             " is above the maximum of " + std::to_string(kMaxDimension)};
}

Plan planResize(int64_t width, int64_t height, int64_t resizedWidth, std::optional<int64_t> resizedHeight)
{
    checkDimension("image width", width);
    checkDimension("image height", height);
    checkDimension("width", resizedWidth);
    Plan plan{static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(resizedWidth), 0,
              0, 0.0, resizedHeight.has_value()};
    if (plan.heightGiven) {
        checkDimension("height", *resizedHeight);
        plan.resizedHeight = static_cast<uint32_t>(*resizedHeight);
    } else {
        // The resize component's own rounding of the aspect-keeping height.
        const double derived = std::trunc(static_cast<double>(height) *
                                          (static_cast<double>(resizedWidth) / static_cast<double>(width)) + 0.5);
        checkDimension("height derived from the width", static_cast<int64_t>(derived));
        plan.resizedHeight = static_cast<uint32_t>(derived);
    }
    // Both ratios, also for a derived height: rounded down, it shrinks a
    // little more than the width does.
    const double scale = std::max(static_cast<double>(width) / static_cast<double>(resizedWidth),
                                  static_cast<double>(height) / static_cast<double>(plan.resizedHeight));
    plan.scaleFactor = scale * kScaleMargin;
    if (plan.scaleFactor > kMaxScaleFactor) {
        char text[96];
        std::snprintf(text, sizeof text, "scale factor %.3f is above the limit of %d", plan.scaleFactor,
                      static_cast<int>(kMaxScaleFactor));
        throw Failure{QUOR_INVALID_VALUE, text};
    }
    // The program sizes the components' result height with the margin; never
    // below the height the transform produces. (The maxima and the scale
    // factor only size the component: the pixels depend on the sizes alone.)
    plan.maxResizedHeight =
        plan.heightGiven ? plan.resizedHeight
                         : std::max(plan.resizedHeight, static_cast<uint32_t>(static_cast<double>(height) *
                                                                               kHeightMargin / plan.scaleFactor));
    return plan;
}

// Selects device 0 once for the process.
void initialiseDevice()
{
    static std::once_flag once;
    static quorStatus_t status = QUOR_OK;
    std::call_once(once, [] { status = quorInit(1u, 0); });
    require(status, "quorInit");
}

// Import, resize and export one image; the caller has released the GIL.
void runChain(const Layout& layout, const Plan& plan, const void* source, uint32_t sourcePitch, void* result,
              uint32_t resultPitch)
{
    initialiseDevice();
    Owned<quorImportFromHostHandle_t, quorImportFromHostDestroy> importer;
    Owned<quorResizeHandle_t, quorResizeDestroy> resizer;
    Owned<quorExportToHostHandle_t, quorExportToHostDestroy> exporter;
    quorDeviceSurfaceBufferHandle_t imported = nullptr;
    quorDeviceSurfaceBufferHandle_t resized = nullptr;
    quorSurfaceFormat_t hostFormat = layout.exportFormat;

    require(quorImportFromHostCreate(importer.out(), layout.importFormat, plan.width, plan.height, &imported),
            "quorImportFromHostCreate");
    require(quorResizeCreate(resizer.out(), plan.width, plan.height, plan.resizedWidth, plan.maxResizedHeight,
                             plan.scaleFactor, 0.0f, 0.0f, imported, &resized),
            "quorResizeCreate");
    require(quorExportToHostCreate(exporter.out(), &hostFormat, resized), "quorExportToHostCreate");
    if (hostFormat != layout.exportFormat)
        throw Failure{QUOR_UNSUPPORTED_SURFACE, "the export writes another host format than the array's"};

    require(quorImportFromHostCopy(importer.get(), source, plan.width, sourcePitch, plan.height),
            "quorImportFromHostCopy");
    if (plan.heightGiven) {
        require(quorResizeTransformStretch(resizer.get(), QUOR_LANCZOS, plan.width, plan.height, plan.resizedWidth,
                                           plan.resizedHeight),
                "quorResizeTransformStretch");
    } else {
        uint32_t derived = 0;
        require(quorResizeTransform(resizer.get(), QUOR_LANCZOS, plan.width, plan.height, plan.resizedWidth, &derived),
                "quorResizeTransform");
        if (derived != plan.resizedHeight)
            throw Failure{QUOR_INTERNAL_ERROR, "the resize derived another height than planned"};
    }
    // Waits for the device: the source array may be released afterwards.
    require(quorExportToHostCopy(exporter.get(), result, plan.resizedWidth, resultPitch, plan.resizedHeight, nullptr),
            "quorExportToHostCopy");
}

template <class Sample>
py::array resizeArray(const py::array& image, const Layout& layout, int64_t width, std::optional<int64_t> height)
{
    const Plan plan = planResize(image.shape(1), image.shape(0), width, height);
    // Rows of whole pixels, one after another (a copy only for other strides).
    auto source = py::array_t<Sample, py::array::c_style>::ensure(image);
    if (!source) throw py::error_already_set();

    std::vector<py::ssize_t> shape{plan.resizedHeight, plan.resizedWidth};
    if (image.ndim() == 3) shape.push_back(3);
    py::array_t<Sample> result(shape);
    const uint32_t sourcePitch = plan.width * layout.channels * sizeof(Sample);
    const uint32_t resultPitch = plan.resizedWidth * layout.channels * sizeof(Sample);
    const void* sourceData = source.data();
    void* resultData = result.mutable_data();
    {
        py::gil_scoped_release release;
        runChain(layout, plan, sourceData, sourcePitch, resultData, resultPitch);
    }
    return std::move(result);
}

std::string shapeText(const py::array& image)
{
    std::string text = "(";
    for (py::ssize_t i = 0; i < image.ndim(); ++i) text += (i > 0 ? ", " : "") + std::to_string(image.shape(i));
    return text + (image.ndim() == 1 ? ",)" : ")");
}

py::array resize(const py::array& image, int64_t width, std::optional<int64_t> height)
{
    const bool gray = image.ndim() == 2;
    if (!gray && !(image.ndim() == 3 && image.shape(2) == 3))
        throw Failure{QUOR_UNSUPPORTED_SURFACE,
                      "image shape " + shapeText(image) + " is neither H x W (gray) nor H x W x 3 (RGB)"};
    if (py::isinstance<py::array_t<uint8_t>>(image)) {
        const Layout layout = gray ? Layout{QUOR_I8, QUOR_I8, 1} : Layout{QUOR_RGB8, QUOR_RGB8, 3};
        return resizeArray<uint8_t>(image, layout, width, height);
    }
    if (py::isinstance<py::array_t<uint16_t>>(image)) {
        // Colour is resized as three planes and written back interleaved.
        const Layout layout = gray ? Layout{QUOR_I16, QUOR_I16, 1} : Layout{QUOR_RGB16, QUOR_RGB16, 3};
        return resizeArray<uint16_t>(image, layout, width, height);
    }
    throw Failure{QUOR_UNSUPPORTED_SURFACE,
                  "image dtype " + py::str(image.dtype()).cast<std::string>() + " is neither uint8 nor uint16"};
}

}  // namespace

PYBIND11_MODULE(quor, module)
{
    module.doc() = "Lanczos image resizing with the Quor image SDK, on NumPy arrays.";
    module.attr("__version__") = QUOR_VERSION;

    static py::exception<Failure> error(module, "Error", PyExc_ValueError);
    error.doc() = "A refused image or size, or a failed SDK call: .status is the SDK status name, .reason says why.";
    py::register_exception_translator([](std::exception_ptr pointer) {
        try {
            if (pointer) std::rethrow_exception(pointer);
        } catch (const Failure& failure) {
            const char* name = quor::statusTraceName(failure.status);
            py::object exception = py::reinterpret_borrow<py::object>(error)(std::string(name) + ": " + failure.reason);
            exception.attr("status") = name;
            exception.attr("reason") = failure.reason;
            PyErr_SetObject(error.ptr(), exception.ptr());
        }
    });

    module.def("resize", &resize, py::arg("image"), py::arg("width"), py::arg("height") = py::none(),
               R"(Resizes an image with the separable three-lobe Lanczos filter.

image: a NumPy array of uint8 or uint16 samples, H x W (gray) or H x W x 3 (RGB),
    at least 32 x 32 and at most 65535 x 65535 pixels.
width: the result width, 32 to 65535.
height: the result height, 32 to 65535; None keeps the aspect ratio
    (round(H * width / W)).

Returns a new array of the same dtype and channels, the bytes that quor_resize
writes for the same image and sizes. Shrinking is limited to a factor of 40
(with the program's 1 % margin). The GIL is released while the image is
resized, so several threads may resize at once.

Raises quor.Error (a ValueError) with .status (the SDK status name, for example
"QUOR_INVALID_VALUE") and .reason on a refused image or size.)");
}
