/*
 * Resizes images on the device through one set of components per surface format: an import from
 * host memory whose buffer feeds a resize, whose buffer feeds an export to host memory.
 * createComponents builds a set from the run's sizes, and destroyComponents destroys every set,
 * also on destruction. Between startImages and finishImages, which create and then drop the
 * timers, resizeImage handles a whole image, while resizeBand followed by endBands handles an
 * image streamed in bands. Each step records the stage it is in, so a caller can name the stage
 * that failed. saveResult writes a result with settings taken from the plan.
 */
#include "ResizerSample.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "OutputSizing.h"
#include "Report.h"
#include "imageio/ImageSaver.h"

namespace quor_app {

using quor_io::HostImage;
using quor_io::SaveSettings;
using quor_io::saveImage;

namespace {

// Each line takes one double, which reportTransfer passes. The device-to-host line closes a
// repetition of an image with a blank line.
const char kHostToDeviceLine[] = "Host-to-device transfer = %.2f ms\n";
const char kDeviceToHostLine[] = "Device-to-host transfer = %.2f ms\n\n";

// A quotient of timing figures; 0 when nothing was timed.
double perTime(double amount, double milliseconds)
{
    // In finishImages, 8e6 pixels over 40 ms passed as 40000 gives 200 MPixel/s, and 10 images as
    // 10000 over 40 ms give 250 FPS.
    return milliseconds > 0.0 ? amount / milliseconds : 0.0;
}

// A GPU timer that exists for the lifetime of the object.
class GpuTimer {
public:
    GpuTimer() { quorGpuTimerCreate(&handle_); }
    ~GpuTimer() { quorGpuTimerDestroy(handle_); }
    // Not copyable, so each handle is destroyed by exactly one object.
    GpuTimer(const GpuTimer&) = delete;
    GpuTimer& operator=(const GpuTimer&) = delete;

    void start() { quorGpuTimerStart(handle_); }
    // Stops the timer and returns the milliseconds since start.
    float stop()
    {
        float milliseconds = 0.0f;
        quorGpuTimerStop(handle_);
        // The time is read only after the stop, so it spans start to stop.
        quorGpuTimerGetTime(handle_, &milliseconds);
        return milliseconds;
    }

private:
    quorGpuTimerHandle_t handle_ = nullptr;
};

}  // namespace

PinnedBuffer::~PinnedBuffer()
{
    if (data_ != nullptr) quorHostFree(data_);
}

quorStatus_t PinnedBuffer::allocate(uint64_t bytes)
{
    // The old block is freed first, so a failed allocation leaves the buffer empty with size 0 and
    // never holding the old pointer.
    if (data_ != nullptr) quorHostFree(data_);
    data_ = nullptr;
    bytes_ = 0;
    const quorStatus_t status = quorHostAlloc(bytes, &data_);
    if (status == QUOR_OK) bytes_ = bytes;
    return status;
}

// The resize timer always exists. The transfer timers exist only with -info and are null
// otherwise, and every use of them is guarded by plan_.info. minimum and maximum start at values
// any real time replaces.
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

ResizerSample::ResizerSample(const RunPlan& plan) : plan_(plan) {}

ResizerSample::~ResizerSample() { destroyComponents(); }

// The row bytes at the largest output width, rounded up to the row alignment. For example, 3 bytes
// per pixel and 1000 pixels give 3000 bytes, which an alignment of 64 would raise to (3000 + 63) /
// 64 * 64 = 3008.
uint32_t ResizerSample::outputPitch(const ComponentSet& set) const
{
    const uint32_t rowBytes = quor_io::formatTraits(set.outputFormat).bytesPerPixel * sizes_.maxOutputWidth;
    return (rowBytes + quor_io::kRowAlignment - 1) / quor_io::kRowAlignment * quor_io::kRowAlignment;
}

quorStatus_t ResizerSample::allocateOutput(quorSurfaceFormat_t format, PinnedBuffer& buffer) const
{
    // at() throws std::out_of_range for a format without a set. The buffer only grows: one already
    // large enough is kept.
    const uint64_t bytes = uint64_t{outputPitch(sets_.at(format))} * sizes_.maxOutputHeight;
    if (buffer.data() != nullptr && buffer.size() >= bytes) return QUOR_OK;
    if (buffer.allocate(bytes) != QUOR_OK) {
        std::fprintf(stderr, "Memory allocation failed: %s\n", std::bad_alloc().what());
        return QUOR_INSUFFICIENT_HOST_MEMORY;
    }
    return QUOR_OK;
}

quorStatus_t ResizerSample::createComponents(quorSurfaceFormat_t format, const ComponentSizes& sizes)
{
    // sizes_ is shared by every set, so a later call also changes the pitch and buffer size of
    // sets made earlier.
    sizes_ = sizes;
    // In the map from the start: what a failure leaves created is destroyed with the rest.
    ComponentSet& set = sets_[format];
    set.outputFormat = format;
    // An image streamed in bands needs room for a band alone.
    const uint32_t sourceRows = sizes.bandSourceRows != 0 ? sizes.bandSourceRows : plan_.maxHeight;
    const uint32_t resultRows = sizes.bandRows != 0 ? sizes.bandRows : sizes.maxOutputHeight;
    // The order is required: the resize takes the import's source buffer, and the export takes the
    // resize's destination buffer.
    if (quorStatus_t s = quorImportFromHostCreate(&set.import, format, plan_.maxWidth, sourceRows, &set.sourceBuffer);
        s != QUOR_OK)
        return s;
    if (quorStatus_t s = quorResizeCreate(&set.resize, plan_.maxWidth, sourceRows, sizes.maxOutputWidth, resultRows,
                                          sizes.scaleFactor, 0.0f, 0.0f, set.sourceBuffer, &set.destinationBuffer);
        s != QUOR_OK)
        return s;
    // The export reports the layout of the rows it writes: the output buffer's pitch follows it.
    if (quorStatus_t s = quorExportToHostCreate(&set.exporter, &set.outputFormat, set.destinationBuffer);
        s != QUOR_OK)
        return s;

    uint64_t resizeBytes = 0;
    uint64_t importBytes = 0;
    if (quorStatus_t s = quorResizeGetAllocatedGpuMemorySize(set.resize, &resizeBytes); s != QUOR_OK) return s;
    if (quorStatus_t s = quorImportFromHostGetAllocatedGpuMemorySize(set.import, &importBytes); s != QUOR_OK)
        return s;
    // Only the resize and the import are counted, at 1048576 bytes per MB.
    report("Requested GPU memory space: %.2f MB\n\n",
                static_cast<double>(resizeBytes + importBytes) / 1048576.0);
    return QUOR_OK;
}

// Must come before any image, since the per-image methods dereference timers_. Each batch gets
// fresh sums.
void ResizerSample::startImages() { timers_ = std::make_unique<Timers>(plan_.info); }

quorStatus_t ResizerSample::beginImage(const HostImage& image, quorResizeLayout_t& layout, ResultLayout& result,
                                       RunStep& step) const
{
    const ComponentSet& set = sets_.at(image.surfaceFmt);
    report("Input image: %s\nInput image size: %dx%d pixels\n", plan_.shown(image.inputFileName).c_str(),
                static_cast<int>(image.fullWidth), static_cast<int>(image.fullHeight));
    if (image.scaleDenominator > 1) {
        report("Decoded at 1/%u: %ux%u pixels\n", static_cast<unsigned>(image.scaleDenominator),
                    static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
    }
    double imageScale = 0.0;
    // Only given sides count, and the file's full size is used, not the decoded one: 4000 wide to
    // 1000 reports 4.000, and 0 when neither side is given.
    if (plan_.widthGiven()) imageScale = static_cast<double>(image.fullWidth) / plan_.outputWidth;
    if (plan_.heightGiven())
        imageScale = std::max(imageScale, static_cast<double>(image.fullHeight) / plan_.outputHeight);
    report("Image scale factor: %.3f\n\n", imageScale);

    // The layout is made from the file's image, never from the decoded one:
    // a decode at a reduced size rounds its sides up.
    step = RunStep::Resize;
    layout = {};
    if (quorStatus_t s = fileLayout(plan_, image.fullWidth, image.fullHeight, layout); s != QUOR_OK) return s;
    // The pitch is the set's output pitch at the largest width, not one derived from this result's
    // width.
    result = {layout.width, layout.height, outputPitch(set)};
    return QUOR_OK;
}

void ResizerSample::endImage(const HostImage& image, const ResultLayout& result, uint32_t repeats)
{
    report("Result configuration: %dx%d pixels\n", static_cast<int>(result.width),
                static_cast<int>(result.height));
    report("Output image: %s\nOutput image size: %dx%d pixels\n\n", plan_.shown(image.outputFileName).c_str(),
                static_cast<int>(result.width), static_cast<int>(result.height));
    // Decoded pixels times repetitions: 1000x500 repeated 3 times adds 1.5e6.
    timers_->totalPixels += static_cast<double>(repeats) * static_cast<uint32_t>(image.width * image.height);
}

void ResizerSample::addResizeTime(float milliseconds)
{
    Timers& timers = *timers_;
    // totalTime also collects the transfer times through reportTransfer; resizeTime holds resize
    // times alone.
    timers.totalTime += milliseconds;
    timers.resizeTime += milliseconds;
    timers.minimum = std::min(milliseconds, timers.minimum);
    timers.maximum = std::max(milliseconds, timers.maximum);
}

void ResizerSample::reportTransfer(const char* line, float milliseconds)
{
    report(line, static_cast<double>(milliseconds));
    timers_->totalTime += milliseconds;
}

quorStatus_t ResizerSample::resizeImage(const HostImage& image, void* output, ResultLayout& result, RunStep& step)
{
    Timers& timers = *timers_;
    const ComponentSet& set = sets_.at(image.surfaceFmt);
    const quorExportParameters_t exportParameters = {plan_.blueFirst ? QUOR_CONVERT_BGR : QUOR_CONVERT_NONE};
    quorResizeLayout_t layout{};
    if (quorStatus_t s = beginImage(image, layout, result, step); s != QUOR_OK) return s;
    // The background is passed to the resize only for a pad fit. Other fits get null, though
    // saveSettings may still flatten with it.
    const uint16_t* background = plan_.fit == QUOR_FIT_PAD ? plan_.background : nullptr;
    // Each repetition imports, resizes and exports the same image into the same output. With a
    // repeat of 0 nothing runs, yet endImage still reports the image.
    for (uint32_t repeat = 0; repeat < plan_.repeat; ++repeat) {
        step = RunStep::Import;
        if (plan_.info) timers.hostToDevice->start();
        // The image stays unchanged until the next one is imported: on a CPU
        // executor the import reads it in place instead of copying it.
        if (quorStatus_t s =
                quorImportFromHostBorrow(set.import, image.data.get(), image.width, image.pitch, image.height);
            s != QUOR_OK)
            return s;
        if (plan_.info) reportTransfer(kHostToDeviceLine, timers.hostToDevice->stop());

        step = RunStep::Resize;
        timers.resize.start();
        if (quorStatus_t s =
                quorResizeTransformLayout(set.resize, QUOR_LANCZOS, image.width, image.height, &layout, background);
            s != QUOR_OK)
            return s;
        addResizeTime(timers.resize.stop());

        step = RunStep::Export;
        if (plan_.info) timers.deviceToHost->start();
        if (quorStatus_t s = quorExportToHostCopy(set.exporter, output, result.width, result.pitch, result.height,
                                                  &exportParameters);
            s != QUOR_OK)
            return s;
        if (plan_.info) reportTransfer(kDeviceToHostLine, timers.deviceToHost->stop());
    }
    endImage(image, result, plan_.repeat);
    return QUOR_OK;
}

// One band: its times are added to the caller's BandTimes instead of being reported, and endBands
// reports their sums once per image.
quorStatus_t ResizerSample::resizeBand(const HostImage& image, const quorResizeLayout_t& layout, const Band& band,
                                       const uint8_t* source, uint8_t* output, BandTimes& times, RunStep& step)
{
    Timers& timers = *timers_;
    const ComponentSet& set = sets_.at(image.surfaceFmt);
    const quorExportParameters_t exportParameters = {plan_.blueFirst ? QUOR_CONVERT_BGR : QUOR_CONVERT_NONE};
    step = RunStep::Import;
    if (plan_.info) timers.hostToDevice->start();
    // The band's rows stay unchanged until the next band is imported.
    if (quorStatus_t s = quorImportFromHostBorrow(set.import, source, image.width, image.pitch, band.sourceRowCount);
        s != QUOR_OK)
        return s;
    if (plan_.info) times.hostToDevice += timers.hostToDevice->stop();

    step = RunStep::Resize;
    timers.resize.start();
    if (quorStatus_t s = quorResizeTransformBand(set.resize, QUOR_LANCZOS, image.width, image.height, &layout,
                                                 band.sourceFirstRow, band.firstRow, band.rowCount);
        s != QUOR_OK)
        return s;
    times.resize += timers.resize.stop();

    step = RunStep::Export;
    if (plan_.info) timers.deviceToHost->start();
    // The band's rows are exported at the layout width and the set's pitch, band.rowCount rows
    // into output.
    if (quorStatus_t s = quorExportToHostCopy(set.exporter, output, layout.width, outputPitch(set), band.rowCount,
                                              &exportParameters);
        s != QUOR_OK)
        return s;
    if (plan_.info) times.deviceToHost += timers.deviceToHost->stop();
    return QUOR_OK;
}

void ResizerSample::endBands(const HostImage& image, const ResultLayout& result, const BandTimes& times)
{
    // An image's figures, as for a whole one: the sums of its bands'.
    if (plan_.info) reportTransfer(kHostToDeviceLine, times.hostToDevice);
    addResizeTime(times.resize);
    if (plan_.info) reportTransfer(kDeviceToHostLine, times.deviceToHost);
    // A banded image is counted once, since bands are not repeated.
    endImage(image, result, 1);
}

quorStatus_t ResizerSample::saveResult(std::string outputName, quorSurfaceFormat_t format, uint32_t maxValue,
                                       const void* output, const ResultLayout& result,
                                       const quor_io::ImageMetadata* metadata) const
{
    // saveImage takes the height before the width.
    return saveImage(outputName, static_cast<const uint8_t*>(output), format, result.height, result.width,
                     result.pitch, saveSettings(format, maxValue, metadata));
}

SaveSettings ResizerSample::saveSettings(quorSurfaceFormat_t format, uint32_t maxValue,
                                         const quor_io::ImageMetadata* metadata) const
{
    // The export turns colour of 8-bit samples alone blue first (RGB8 on the
    // device); results with alpha come back red first.
    const quorSurfaceFormatInfo_t traits = quor_io::formatTraits(format);
    // For example, RGBA8 or 16-bit RGB under -bgr (blueFirst) saves with blueFirst false, because
    // the export left those red first.
    const bool blueFirst = plan_.blueFirst && traits.channels == 3 && traits.bytesPerSample == 1;
    SaveSettings settings{maxValue, blueFirst, plan_.quality, metadata};
    settings.lossless = plan_.lossless;
    // The flatten colour is set only when a background was given.
    if (plan_.backgroundGiven)
        settings.flattenBackground = {plan_.background[0], plan_.background[1], plan_.background[2]};
    return settings;
}

void ResizerSample::finishImages(size_t imageCount)
{
    Timers& timers = *timers_;
    // Only the images resized count: a batch cut short or with skips gives the rate it reached.
    const double n = static_cast<double>(plan_.repeat) * static_cast<double>(imageCount);
    const double total = timers.totalTime;
    const int count = static_cast<int>(n);
    // Without this, the report would show the starting extremes when no image was resized.
    if (timers.resizeTime <= 0.0f) timers.minimum = timers.maximum = 0.0f;  // nothing was timed
    // Without -info, totalTime holds resize times alone, so the label that excludes transfers is
    // accurate.
    if (plan_.info) {
        report("Processing time on GPU for %d images including all transfers = %.2f ms; %.0f MPixel/s;  %.0f FPS\n",
                    count, total, perTime(timers.totalPixels, total * 1000.0), perTime(n * 1000.0, total));
        const double resize = timers.resizeTime;
        const float average = n > 0 ? timers.resizeTime / static_cast<float>(n) : 0.0f;
        report("Processing time on GPU for %d images excluding host-to-device and device-to-host transfers: "
                    "average = %.3f ms (%.0f MPixel/s;  %.0f FPS), min = %.3f ms, max = %.3f ms\n",
                    count, static_cast<double>(average), perTime(timers.totalPixels, resize * 1000.0),
                    perTime(n * 1000.0, resize), static_cast<double>(timers.minimum),
                    static_cast<double>(timers.maximum));
    } else {
        report("Processing time on GPU for %d images excluding host-to-device and device-to-host transfers = "
                    "%.2f ms; %.0f MPixel/s;  %.0f FPS\n",
                    count, total, perTime(timers.totalPixels, total * 1000.0), perTime(n * 1000.0, total));
    }
    // The timers are gone, so startImages must run again before more images.
    timers_.reset();
}

quorStatus_t ResizerSample::destroyComponents()
{
    quorStatus_t first = QUOR_OK;
    // Each handle is destroyed once and set to null, so a second call finds nothing to destroy.
    // The first failing status is kept, but the remaining handles are still destroyed.
    auto destroy = [&first](auto& handle, quorStatus_t (*destroyFunction)(std::remove_reference_t<decltype(handle)>)) {
        if (handle == nullptr) return;
        const quorStatus_t s = destroyFunction(handle);
        handle = nullptr;
        if (first == QUOR_OK) first = s;
    };
    for (auto& entry : sets_) {
        ComponentSet& set = entry.second;
        // The resize goes before the import whose buffer it takes.
        destroy(set.resize, quorResizeDestroy);
        destroy(set.import, quorImportFromHostDestroy);
        destroy(set.exporter, quorExportToHostDestroy);
    }
    sets_.clear();
    return first;
}

}  // namespace quor_app
