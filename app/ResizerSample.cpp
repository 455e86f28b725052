#include "app/ResizerSample.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "app/FolderBatch.h"
#include "app/OutputSizing.h"
#include "app/RunFailure.h"
#include "imageio/ImageLoader.h"
#include "imageio/ImageSaver.h"
#include "core/QuorAllocator.h"
#include "core/SurfaceFormat.h"

namespace quor_app {

using quor_io::HostImage;
using quor_io::SaveSettings;
using quor_io::loadImage;
using quor_io::saveImage;

namespace {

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

}  // namespace

PinnedBuffer::~PinnedBuffer()
{
    if (data_ != nullptr) quor::hostFree(data_);
}

quorStatus_t PinnedBuffer::allocate(uint64_t bytes)
{
    if (data_ != nullptr) quor::hostFree(data_);
    data_ = nullptr;
    return quor::hostAlloc(&data_, bytes);
}

struct ResizerSample::Timers {
    explicit Timers(bool info)
        : hostToDevice(info ? std::make_unique<GpuTimer>() : nullptr),
          deviceToHost(info ? std::make_unique<GpuTimer>() : nullptr)
    {
    }

    GpuTimer resize;
    std::unique_ptr<GpuTimer> hostToDevice;
    std::unique_ptr<GpuTimer> deviceToHost;
    float totalTime = 0.0f;
    float resizeTime = 0.0f;
    float minimum = 99999.0f;
    float maximum = -99999.0f;
    double totalPixels = 0.0;
};

ResizerSample::ResizerSample(bool info) : info_(info) {}

ResizerSample::~ResizerSample() { destroyComponents(); }

uint32_t ResizerSample::outputPitch() const { return quor::pitch(options_.SurfaceFmt, options_.OutputWidth); }

quorStatus_t ResizerSample::allocateOutput(PinnedBuffer& buffer) const
{
    if (buffer.allocate(uint64_t{outputPitch()} * options_.OutputHeight) != QUOR_OK) {
        std::fprintf(stderr, "Memory allocation failed: %s\n", std::bad_alloc().what());
        return QUOR_INSUFFICIENT_HOST_MEMORY;
    }
    return QUOR_OK;
}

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

    uint64_t resizeBytes = 0;
    uint64_t importBytes = 0;
    if (quorStatus_t s = quorResizeGetAllocatedGpuMemorySize(resize_, &resizeBytes); s != QUOR_OK) return s;
    if (quorStatus_t s = quorImportFromHostGetAllocatedGpuMemorySize(import_, &importBytes); s != QUOR_OK) return s;
    std::printf("Requested GPU memory space: %.2f MB\n\n",
                static_cast<double>(resizeBytes + importBytes) / 1048576.0);
    return QUOR_OK;
}

void ResizerSample::startImages() { timers_ = std::make_unique<Timers>(info_); }

quorStatus_t ResizerSample::resizeImage(const HostImage& image, void* output, uint32_t& resultHeight, RunStep& step)
{
    Timers& timers = *timers_;
    const quorExportParameters_t exportParameters = {options_.ConvertToBGR ? QUOR_CONVERT_BGR : QUOR_CONVERT_NONE};
    std::printf("Input image: %s\nInput image size: %dx%d pixels\n", image.inputFileName.c_str(),
                static_cast<int>(image.width), static_cast<int>(image.height));
    double imageScale = static_cast<double>(image.width) / options_.OutputWidth;
    if (options_.HeightSet) imageScale = std::max(imageScale, static_cast<double>(image.height) / options_.OutputHeight);
    std::printf("Image scale factor: %.3f\n\n", imageScale);

    resultHeight = 0;
    for (uint32_t repeat = 0; repeat < options_.RepeatCount; ++repeat) {
        step = RunStep::Import;
        if (info_) timers.hostToDevice->start();
        if (quorStatus_t s = quorImportFromHostCopy(import_, image.data.get(), image.width, image.pitch, image.height);
            s != QUOR_OK)
            return s;
        if (info_) {
            const float t = timers.hostToDevice->stop();
            std::printf("Host-to-device transfer = %.2f ms\n", static_cast<double>(t));
            timers.totalTime += t;
        }

        step = RunStep::Resize;
        timers.resize.start();
        quorStatus_t resized = QUOR_OK;
        if (options_.HeightSet) {
            resized = quorResizeTransformStretch(resize_, QUOR_LANCZOS, image.width, image.height, options_.OutputWidth,
                                                 options_.OutputHeight);
            resultHeight = options_.OutputHeight;
        } else {
            resized = quorResizeTransform(resize_, QUOR_LANCZOS, image.width, image.height, options_.OutputWidth,
                                          &resultHeight);
        }
        if (resized != QUOR_OK) return resized;
        const float t = timers.resize.stop();
        timers.totalTime += t;
        timers.resizeTime += t;
        timers.minimum = std::min(t, timers.minimum);
        timers.maximum = std::max(t, timers.maximum);

        step = RunStep::Export;
        if (info_) timers.deviceToHost->start();
        if (quorStatus_t s = quorExportToHostCopy(export_, output, options_.OutputWidth, outputPitch(), resultHeight,
                                                  &exportParameters);
            s != QUOR_OK)
            return s;
        if (info_) {
            const float copyTime = timers.deviceToHost->stop();
            std::printf("Device-to-host transfer = %.2f ms\n\n", static_cast<double>(copyTime));
            timers.totalTime += copyTime;
        }
    }
    std::printf("Result configuration: %dx%d pixels\n", static_cast<int>(options_.OutputWidth),
                static_cast<int>(resultHeight));
    std::printf("Output image: %s\nOutput image size: %dx%d pixels\n\n", image.outputFileName.c_str(),
                static_cast<int>(options_.OutputWidth), static_cast<int>(resultHeight));
    timers.totalPixels += static_cast<double>(options_.RepeatCount) * static_cast<uint32_t>(image.width * image.height);
    return QUOR_OK;
}

quorStatus_t ResizerSample::saveResult(std::string outputName, quorSurfaceFormat_t format, uint32_t maxValue,
                                       const void* output, uint32_t resultHeight) const
{
    const SaveSettings settings{maxValue, options_.ConvertToBGR, static_cast<int>(options_.Quality)};
    return saveImage(outputName, static_cast<const uint8_t*>(output), format, resultHeight, options_.OutputWidth,
                     outputPitch(), settings);
}

void ResizerSample::finishImages(size_t imageCount)
{
    Timers& timers = *timers_;
    // Skipped images count too: n is what was asked for.
    const double n = static_cast<double>(options_.RepeatCount) * static_cast<double>(imageCount);
    const double total = timers.totalTime;
    const int count = static_cast<int>(n);
    if (timers.resizeTime <= 0.0f) timers.minimum = timers.maximum = 0.0f;  // nothing was timed
    if (info_) {
        std::printf("Processing time on GPU for %d images including all transfers = %.2f ms; %.0f MPixel/s;  %.0f FPS\n",
                    count, total, perTime(timers.totalPixels, total * 1000.0), perTime(n * 1000.0, total));
        const double resize = timers.resizeTime;
        const float average = n > 0 ? timers.resizeTime / static_cast<float>(n) : 0.0f;
        std::printf("Processing time on GPU for %d images excluding host-to-device and device-to-host transfers: "
                    "average = %.3f ms (%.0f MPixel/s;  %.0f FPS), min = %.3f ms, max = %.3f ms\n",
                    count, static_cast<double>(average), perTime(timers.totalPixels, resize * 1000.0),
                    perTime(n * 1000.0, resize), static_cast<double>(timers.minimum),
                    static_cast<double>(timers.maximum));
    } else {
        std::printf("Processing time on GPU for %d images excluding host-to-device and device-to-host transfers = "
                    "%.2f ms; %.0f MPixel/s;  %.0f FPS\n",
                    count, total, perTime(timers.totalPixels, total * 1000.0), perTime(n * 1000.0, total));
    }
    timers_.reset();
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

quorStatus_t checkScaleFactor(const ResizerSampleOptions& options, double runScale, StepFailure& failure)
{
    if (runScale <= kMaxScaleFactor) return QUOR_OK;
    std::fprintf(stderr, "Incorrect image scale factor (%.3f). Max scale factor is %d\n", runScale,
                 static_cast<int>(kMaxScaleFactor));
    failure = {options.InputPath, RunStep::Components, QUOR_INVALID_VALUE, componentSizeRefusal(options, runScale)};
    return QUOR_INVALID_VALUE;
}

quorStatus_t createRunComponents(ResizerSample& sample, const ResizerSampleOptions& options, double scaleFactor,
                                 StepFailure& failure)
{
    failure = {options.InputPath, RunStep::Components, QUOR_OK, ""};
    if (options.LogFile != nullptr) {
        if (quorStatus_t s = quorTraceOpen(options.LogFile); s != QUOR_OK) {
            failure.reason = std::string("the trace log ") + options.LogFile + " cannot be written";
            return s;
        }
    }
    const quorStatus_t s = sample.createComponents(options, scaleFactor);
    if (s != QUOR_OK) failure.reason = componentSizeRefusal(options, scaleFactor);
    return s;
}

quorStatus_t endRun(ResizerSample& sample, const ResizerSampleOptions& options, StepFailure& failure)
{
    failure = {options.InputPath, RunStep::Components, QUOR_OK, ""};
    if (quorStatus_t s = sample.destroyComponents(); s != QUOR_OK) return s;
    if (options.LogFile != nullptr) return quorTraceClose();
    return QUOR_OK;
}

namespace {

// One image from a file: load, size the components for it, resize and save.
quorStatus_t runSingleFile(ResizerSampleOptions& options, size_t& skipped, StepFailure& failure)
{
    HostImage image;
    const quorStatus_t loaded = loadImage(options.InputPath, options.OutputPath, image, options.MaxHeight,
                                          options.MaxWidth, 8);
    if (loaded == QUOR_IO_ERROR) std::fprintf(stderr, "Input image file %s has not been found!\n", options.InputPath);
    if (loaded != QUOR_OK) {
        failure = {options.InputPath, RunStep::Load, loaded, loadFailureReason(options.InputPath, loaded)};
        return loaded;
    }
    if (options.MaxHeight == 0) options.MaxHeight = image.height;
    if (options.MaxWidth == 0) options.MaxWidth = image.width;
    image.outputFileName = options.OutputPath;
    options.SurfaceFmt = image.surfaceFmt;

    const double runScale = runScaleFactor(options);
    // Maxima given on the command line may be smaller than the image, which is then skipped.
    const bool fits = image.width <= options.MaxWidth && image.height <= options.MaxHeight;
    const ComponentSizes sizes = fits ? sizeForImage(options, runScale, image.width, image.height)
                                      : sizeForImage(options, runScale, options.MaxWidth, options.MaxHeight);
    if (!options.HeightSet) options.OutputHeight = sizes.maxOutputHeight;
    if (quorStatus_t s = checkScaleFactor(options, runScale, failure); s != QUOR_OK) return s;

    ResizerSample sample(options.Info);
    if (quorStatus_t s = createRunComponents(sample, options, sizes.scaleFactor, failure); s != QUOR_OK) return s;
    PinnedBuffer output;
    if (quorStatus_t s = sample.allocateOutput(output); s != QUOR_OK) return s;

    sample.startImages();
    if (!fits) {
        std::fprintf(stderr, "No decoder initialized with these parameters\n");
        reportSkippedImage({image.inputFileName, RunStep::Import, QUOR_INVALID_SIZE,
                            imageSizeRefusal(options, sizes.scaleFactor, image.width, image.height)});
        ++skipped;
    } else {
        failure = {image.inputFileName, RunStep::Import, QUOR_OK, ""};
        uint32_t resultHeight = 0;
        if (quorStatus_t s = sample.resizeImage(image, output.data(), resultHeight, failure.step); s != QUOR_OK) {
            failure.reason = imageSizeRefusal(options, sizes.scaleFactor, image.width, image.height);
            return s;
        }
        failure.step = RunStep::Save;
        if (quorStatus_t s = sample.saveResult(image.outputFileName, image.surfaceFmt, image.maxValue, output.data(),
                                                 resultHeight);
            s != QUOR_OK) {
            failure.reason = saveFailureReason(image.outputFileName, s);
            return s;
        }
    }
    sample.finishImages(1);
    return endRun(sample, options, failure);
}

}  // namespace

RunOutcome runResize(ResizerSampleOptions options)
{
    RunOutcome outcome;
    StepFailure failure;
    outcome.status = options.IsFolder ? runFolder(options, outcome.skippedImages, failure)
                                      : runSingleFile(options, outcome.skippedImages, failure);
    if (outcome.status != QUOR_OK) {
        failure.status = outcome.status;
        reportRunFailure(failure);
    }
    return outcome;
}

}  // namespace quor_app
