// The components of a run and its report: import, resize and export created
// once per pixel format, and per image the upload, resize and download,
// timed, with the image's lines and the summary at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "BandStream.h"
#include "OutputSizing.h"
#include "RunFailure.h"
#include "RunPlan.h"
#include "imageio/HostImage.h"
#include "imageio/ImageSaver.h"
#include "quorsdk.h"

namespace quor_app {

// Page-locked host memory for exported results; released on destruction.
class PinnedBuffer {
public:
    PinnedBuffer() = default;
    PinnedBuffer(PinnedBuffer&& other) noexcept : data_(other.data_), bytes_(other.bytes_)
    {
        other.data_ = nullptr;
        other.bytes_ = 0;
    }
    PinnedBuffer& operator=(PinnedBuffer&&) = delete;
    ~PinnedBuffer();

    // Replaces the buffer by one of `bytes`; QUOR_INSUFFICIENT_HOST_MEMORY
    // (and no buffer) when no memory is available.
    quorStatus_t allocate(uint64_t bytes);
    void* data() const { return data_; }
    uint64_t size() const { return bytes_; }

private:
    void* data_ = nullptr;
    uint64_t bytes_ = 0;
};

// The rows a result fills in an output buffer.
struct ResultLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
};

// Every SDK call of a run is made through this object, on the thread that
// created it (the SDK queues its work on that thread's stream).
class ResizerSample {
public:
    explicit ResizerSample(const RunPlan& plan);
    ResizerSample(const ResizerSample&) = delete;
    ResizerSample& operator=(const ResizerSample&) = delete;
    // Components still alive (a run that ended early) are destroyed here.
    ~ResizerSample();

    // Creates import, resize and export for images of `format` within the
    // plan's maxima and the sizes, and prints the device memory they hold.
    // Each format has its own set, created once: the sizes are the run's,
    // the same for every set. What a failed creation made is left to
    // destroyComponents (the run ends with the failure).
    quorStatus_t createComponents(quorSurfaceFormat_t format, const ComponentSizes& sizes);
    bool hasComponents(quorSurfaceFormat_t format) const { return sets_.count(format) != 0; }
    // Makes buffer large enough for the results of the components of
    // `format`: the maximal output height in rows of their output pitch (of
    // the maximal output width). A buffer already large enough is kept. On
    // failure writes "Memory allocation failed: ...".
    quorStatus_t allocateOutput(quorSurfaceFormat_t format, PinnedBuffer& buffer) const;
    // The pitch of the result rows of the components of `format`.
    uint32_t resultPitch(quorSurfaceFormat_t format) const { return outputPitch(sets_.at(format)); }

    // Creates the timers; before the first image.
    void startImages();
    // Uploads, resizes (to the image's layout in the plan) and downloads the
    // image `repeat` times with the components of its format into output (a
    // buffer of allocateOutput for that format), timing each step and
    // printing the image's lines. On failure step names the step that failed.
    quorStatus_t resizeImage(const quor_io::HostImage& image, void* output, ResultLayout& result, RunStep& step);
    // The times of an image's bands, summed.
    struct BandTimes {
        float hostToDevice = 0.0f;
        float resize = 0.0f;
        float deviceToHost = 0.0f;
    };
    // An image streamed in bands (components created for the bands): prints
    // the image's first lines and gives its layout and result's size.
    quorStatus_t beginImage(const quor_io::HostImage& image, quorResizeLayout_t& layout, ResultLayout& result,
                            RunStep& step) const;
    // Uploads the band's source rows (the band's first source row first),
    // resizes them to the band's result rows of the layout and downloads
    // those into output, at the pitch of allocateOutput, adding the times.
    // Makes every SDK call on the calling thread, as resizeImage.
    quorStatus_t resizeBand(const quor_io::HostImage& image, const quorResizeLayout_t& layout, const Band& band,
                            const uint8_t* source, uint8_t* output, BandTimes& times, RunStep& step);
    // Once every band is done: the image's figures and its last lines.
    void endBands(const quor_io::HostImage& image, const ResultLayout& result, const BandTimes& times);
    // Writes a result of resizeImage to outputName, within the source's sample
    // range (maxValue). Safe to call from another thread than the one
    // resizing: it makes no SDK call and reads no component. metadata goes
    // into file types that hold it (nothing: none).
    quorStatus_t saveResult(std::string outputName, quorSurfaceFormat_t format, uint32_t maxValue,
                            const void* output, const ResultLayout& result,
                            const quor_io::ImageMetadata* metadata) const;
    // How saveResult saves a result of the format: the plan's settings.
    quor_io::SaveSettings saveSettings(quorSurfaceFormat_t format, uint32_t maxValue,
                                       const quor_io::ImageMetadata* metadata) const;
    // Prints the summary for the imageCount images resized (each repetition
    // counts) and destroys the timers.
    void finishImages(size_t imageCount);

    // Destroys resize, import and export of every set, in this order; the first failure is returned.
    quorStatus_t destroyComponents();

private:
    struct Timers;
    // The components for images of one pixel format.
    struct ComponentSet {
        // The layout of the rows the export writes.
        quorSurfaceFormat_t outputFormat = QUOR_I8;
        quorImportFromHostHandle_t import = nullptr;
        quorResizeHandle_t resize = nullptr;
        quorExportToHostHandle_t exporter = nullptr;
        quorDeviceSurfaceBufferHandle_t sourceBuffer = nullptr;
        quorDeviceSurfaceBufferHandle_t destinationBuffer = nullptr;
    };

    uint32_t outputPitch(const ComponentSet& set) const;
    void endImage(const quor_io::HostImage& image, const ResultLayout& result, uint32_t repeats);
    void addResizeTime(float milliseconds);
    // Prints the -info line of a transfer and counts its time.
    void reportTransfer(const char* line, float milliseconds);

    const RunPlan& plan_;
    // The sizes every set was made for.
    ComponentSizes sizes_;
    // At most one set per pixel format of the run's images.
    std::map<quorSurfaceFormat_t, ComponentSet> sets_;
    std::unique_ptr<Timers> timers_;
};

}  // namespace quor_app
