#include "app/ResizerSample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "app/imageio/ImageLoader.h"
#include "app/imageio/ImageSaver.h"
#include "core/QuorAllocator.h"
#include "core/SurfaceFormat.h"

namespace quor_app {

namespace {

constexpr double kMaxScaleFactor = 40.0;
// The components are sized 1 % beyond the largest image in each direction:
// the scale factor takes 1 %, the derived height 1.01 squared.
constexpr double kScaleMargin = 1.01;
constexpr double kHeightMargin = 1.0201;

// A quotient of timing figures; 0 when nothing was timed.
double perTime(double amount, double milliseconds)
{
    return milliseconds > 0.0 ? amount / milliseconds : 0.0;
}

// A GPU timer that exists for the lifetime of the object.
class GpuTimer {
public:
    GpuTimer() { quorGpuTimerCreate(&handle_); }
    ~GpuTimer() { quorGpuTimerDestroy(handle_); }
    GpuTimer(const GpuTimer&) = delete;
    GpuTimer& operator=(const GpuTimer&) = delete;

    void start() { quorGpuTimerStart(handle_); }
    // Stops the timer and returns the milliseconds since start.
    float stop()
    {
        float milliseconds = 0.0f;
        quorGpuTimerStop(handle_);
        quorGpuTimerGetTime(handle_, &milliseconds);
        return milliseconds;
    }

private:
    quorGpuTimerHandle_t handle_ = nullptr;
};

// Pinned host memory receiving every exported result.
struct PinnedBuffer {
    PinnedBuffer() = default;
    PinnedBuffer(const PinnedBuffer&) = delete;
    PinnedBuffer& operator=(const PinnedBuffer&) = delete;
    ~PinnedBuffer()
    {
        if (data != nullptr) quor::hostFree(data);
    }
    void* data = nullptr;
};

class ResizerSample {
public:
    explicit ResizerSample(bool info) : info_(info) {}
    ResizerSample(const ResizerSample&) = delete;
    ResizerSample& operator=(const ResizerSample&) = delete;
    // Components still alive (a run that ended early) are destroyed here.
    ~ResizerSample() { destroyComponents(); }

    quorStatus_t createComponents(const ResizerSampleOptions& options, double scaleFactor);
    quorStatus_t processImages(const ImageList& images, size_t& skipped);
    // Destroys resize, import and export, in this order; the first failure is returned.
    quorStatus_t destroyComponents();

private:
    uint32_t outputPitch() const { return quor::pitch(options_.SurfaceFmt, options_.OutputWidth); }

    bool info_;
    ResizerSampleOptions options_;
    double maxScaleFactor_ = 0.0;
    PinnedBuffer outputBuffer_;
    quorImportFromHostHandle_t import_ = nullptr;
    quorResizeHandle_t resize_ = nullptr;
    quorExportToHostHandle_t export_ = nullptr;
    quorDeviceSurfaceBufferHandle_t sourceBuffer_ = nullptr;
    quorDeviceSurfaceBufferHandle_t destinationBuffer_ = nullptr;
};

quorStatus_t ResizerSample::createComponents(const ResizerSampleOptions& options, double scaleFactor)
{
    maxScaleFactor_ = scaleFactor;
    options_ = options;
    if (quorStatus_t s = quorImportFromHostCreate(&import_, options_.SurfaceFmt, options_.MaxWidth,
                                                  options_.MaxHeight, &sourceBuffer_);
        s != QUOR_OK)
        return s;
    if (quorStatus_t s = quorResizeCreate(&resize_, options_.MaxWidth, options_.MaxHeight, options_.OutputWidth,
                                          options_.OutputHeight, scaleFactor, options_.ShiftX, options_.ShiftY,
                                          sourceBuffer_, &destinationBuffer_);
        s != QUOR_OK)
        return s;
    // The export reports the layout of the rows it writes: the output buffer's pitch follows it.
    if (quorStatus_t s = quorExportToHostCreate(&export_, &options_.SurfaceFmt, destinationBuffer_); s != QUOR_OK)
        return s;

    if (quor::hostAlloc(&outputBuffer_.data, uint64_t{outputPitch()} * options_.OutputHeight) != QUOR_OK) {
        std::fprintf(stderr, "Memory allocation failed: %s\n", std::bad_alloc().what());
        return QUOR_INSUFFICIENT_HOST_MEMORY;
    }

    uint64_t resizeBytes = 0;
    uint64_t importBytes = 0;
    if (quorStatus_t s = quorResizeGetAllocatedGpuMemorySize(resize_, &resizeBytes); s != QUOR_OK) return s;
    if (quorStatus_t s = quorImportFromHostGetAllocatedGpuMemorySize(import_, &importBytes); s != QUOR_OK) return s;
    std::printf("Requested GPU memory space: %.2f MB\n\n",
                static_cast<double>(resizeBytes + importBytes) / 1048576.0);
    return QUOR_OK;
}

quorStatus_t ResizerSample::processImages(const ImageList& images, size_t& skipped)
{
    GpuTimer resizeTimer;
    std::unique_ptr<GpuTimer> hostToDevice = info_ ? std::make_unique<GpuTimer>() : nullptr;
    std::unique_ptr<GpuTimer> deviceToHost = info_ ? std::make_unique<GpuTimer>() : nullptr;

    float totalTime = 0.0f;
    float resizeTime = 0.0f;
    float minimum = 99999.0f;
    float maximum = -99999.0f;
    double totalPixels = 0.0;
    const uint32_t pitch = outputPitch();
    const quorExportParameters_t exportParameters = {options_.ConvertToBGR ? QUOR_CONVERT_BGR : QUOR_CONVERT_NONE};

    for (const HostImage& image : images) {
        if (options_.MaxWidth < image.width || options_.MaxHeight < image.height) {
            std::fprintf(stderr, "No decoder initialized with these parameters\n");
            ++skipped;
            continue;
        }
        std::printf("Input image: %s\nInput image size: %dx%d pixels\n", image.inputFileName.c_str(),
                    static_cast<int>(image.width), static_cast<int>(image.height));
        double imageScale = static_cast<double>(image.width) / options_.OutputWidth;
        if (options_.HeightSet) imageScale = std::max(imageScale, static_cast<double>(image.height) / options_.OutputHeight);
        std::printf("Image scale factor: %.3f\n\n", imageScale);

        uint32_t resultHeight = 0;
        for (uint32_t repeat = 0; repeat < options_.RepeatCount; ++repeat) {
            if (info_) hostToDevice->start();
            if (quorStatus_t s = quorImportFromHostCopy(import_, image.data.get(), image.width, image.pitch,
                                                        image.height);
                s != QUOR_OK)
                return s;
            if (info_) {
                const float t = hostToDevice->stop();
                std::printf("Host-to-device transfer = %.2f ms\n", static_cast<double>(t));
                totalTime += t;
            }

            resizeTimer.start();
            quorStatus_t resized = QUOR_OK;
            if (options_.HeightSet) {
                resized = quorResizeTransformStretch(resize_, QUOR_LANCZOS, image.width, image.height,
                                                     options_.OutputWidth, options_.OutputHeight);
                resultHeight = options_.OutputHeight;
            } else {
                resized = quorResizeTransform(resize_, QUOR_LANCZOS, image.width, image.height, options_.OutputWidth,
                                              &resultHeight);
            }
            if (resized != QUOR_OK) return resized;
            const float t = resizeTimer.stop();
            totalTime += t;
            resizeTime += t;
            minimum = std::min(t, minimum);
            maximum = std::max(t, maximum);

            if (info_) deviceToHost->start();
            if (quorStatus_t s = quorExportToHostCopy(export_, outputBuffer_.data, options_.OutputWidth, pitch,
                                                      resultHeight, &exportParameters);
                s != QUOR_OK)
                return s;
            if (info_) {
                const float copyTime = deviceToHost->stop();
                std::printf("Device-to-host transfer = %.2f ms\n\n", static_cast<double>(copyTime));
                totalTime += copyTime;
            }
        }
        std::printf("Result configuration: %dx%d pixels\n", static_cast<int>(options_.OutputWidth),
                    static_cast<int>(resultHeight));
        std::printf("Output image: %s\nOutput image size: %dx%d pixels\n\n", image.outputFileName.c_str(),
                    static_cast<int>(options_.OutputWidth), static_cast<int>(resultHeight));

        std::string outputName = image.outputFileName;
        const SaveSettings saveSettings{image.maxValue, options_.ConvertToBGR, static_cast<int>(options_.Quality)};
        if (quorStatus_t s = saveImage(outputName, static_cast<const uint8_t*>(outputBuffer_.data), image.surfaceFmt,
                                       resultHeight, options_.OutputWidth, pitch, saveSettings);
            s != QUOR_OK)
            return s;
        totalPixels += static_cast<double>(options_.RepeatCount) * static_cast<uint32_t>(image.width * image.height);
    }

    // Skipped images count too: n is what was asked for.
    const double n = static_cast<double>(options_.RepeatCount) * static_cast<double>(images.size());
    const double total = totalTime;
    const int count = static_cast<int>(n);
    if (resizeTime <= 0.0f) minimum = maximum = 0.0f;  // nothing was timed
    if (info_) {
        std::printf("Processing time on GPU for %d images including all transfers = %.2f ms; %.0f MPixel/s;  %.0f FPS\n",
                    count, total, perTime(totalPixels, total * 1000.0), perTime(n * 1000.0, total));
        const double resize = resizeTime;
        const float average = n > 0 ? resizeTime / static_cast<float>(n) : 0.0f;
        std::printf("Processing time on GPU for %d images excluding host-to-device and device-to-host transfers: "
                    "average = %.3f ms (%.0f MPixel/s;  %.0f FPS), min = %.3f ms, max = %.3f ms\n",
                    count, static_cast<double>(average), perTime(totalPixels, resize * 1000.0),
                    perTime(n * 1000.0, resize), static_cast<double>(minimum), static_cast<double>(maximum));
    } else {
        std::printf("Processing time on GPU for %d images excluding host-to-device and device-to-host transfers = "
                    "%.2f ms; %.0f MPixel/s;  %.0f FPS\n",
                    count, total, perTime(totalPixels, total * 1000.0), perTime(n * 1000.0, total));
    }
    return QUOR_OK;
}

quorStatus_t ResizerSample::destroyComponents()
{
    quorStatus_t first = QUOR_OK;
    auto destroy = [&first](auto& handle, quorStatus_t (*destroyFunction)(std::remove_reference_t<decltype(handle)>)) {
        if (handle == nullptr) return;
        const quorStatus_t s = destroyFunction(handle);
        handle = nullptr;
        if (first == QUOR_OK) first = s;
    };
    destroy(resize_, quorResizeDestroy);
    destroy(import_, quorImportFromHostDestroy);
    destroy(export_, quorExportToHostDestroy);
    return first;
}

// Fills the image list; in folder mode the images of another format than the
// first are skipped by the loader and counted here.
quorStatus_t loadImages(ResizerSampleOptions& options, ImageList& images, size_t& skipped)
{
    if (options.IsFolder) {
        if (quorStatus_t s = loadFolder(options.InputPath, options.OutputPath, images); s != QUOR_OK) return s;
        std::vector<std::string> names;
        enumerateFiles(options.InputPath, names);
        skipped += names.size() - images.size();
        size_t index = 0;
        for (HostImage& image : images) {
            image.outputFileName = outputNameFor(options.OutputPath, index++);
            options.SurfaceFmt = image.surfaceFmt;
        }
        return QUOR_OK;
    }
    HostImage image;
    const quorStatus_t s = loadImage(options.InputPath, options.OutputPath, image, options.MaxHeight,
                                     options.MaxWidth, 8);
    if (s == QUOR_IO_ERROR) std::fprintf(stderr, "Input image file %s has not been found!\n", options.InputPath);
    if (s != QUOR_OK) return s;
    if (options.MaxHeight == 0) options.MaxHeight = image.height;
    if (options.MaxWidth == 0) options.MaxWidth = image.width;
    image.outputFileName = options.OutputPath;
    options.SurfaceFmt = image.surfaceFmt;
    images.push_back(std::move(image));
    return QUOR_OK;
}

}  // namespace

RunOutcome runResize(ResizerSampleOptions options)
{
    RunOutcome outcome;
    ImageList images;
    if ((outcome.status = loadImages(options, images, outcome.skippedImages)) != QUOR_OK) return outcome;

    double scale = static_cast<double>(options.MaxWidth) / options.OutputWidth;
    if (options.HeightSet) scale = std::max(scale, static_cast<double>(options.MaxHeight) / options.OutputHeight);
    scale *= kScaleMargin;
    if (!options.HeightSet) {
        // The aspect-preserving height with the same margin; it only sizes the components.
        options.OutputHeight = static_cast<uint32_t>(options.MaxHeight * kHeightMargin / scale);
    }
    if (scale > kMaxScaleFactor) {
        std::fprintf(stderr, "Incorrect image scale factor (%.3f). Max scale factor is %d\n", scale,
                     static_cast<int>(kMaxScaleFactor));
        outcome.status = QUOR_INVALID_VALUE;
        return outcome;
    }
    if (options.IsFolder) std::printf("Maximum scale factor: %.3f\n", scale);

    ResizerSample sample(options.Info);
    // Reopening truncates the trace before the components are created.
    if (options.LogFile != nullptr && (outcome.status = quorTraceOpen(options.LogFile)) != QUOR_OK) return outcome;
    if ((outcome.status = sample.createComponents(options, scale)) != QUOR_OK) return outcome;
    if ((outcome.status = sample.processImages(images, outcome.skippedImages)) != QUOR_OK) return outcome;
    if ((outcome.status = sample.destroyComponents()) != QUOR_OK) return outcome;
    if (options.LogFile != nullptr) outcome.status = quorTraceClose();
    return outcome;
}

}  // namespace quor_app
