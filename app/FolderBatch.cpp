/*
 * Resizes every file matched by a folder mask as one streamed batch. runFolder lists the files,
 * sizes the components for the run's maxima and checks the scale factor before any load. FolderRun
 * then feeds streamBatch: loader threads fill LoadedImage items, and this thread creates the
 * components on the first good image and resizes into one of two FolderResult slots, which the
 * saver writes. Failed loads, other pixel formats, size refusals and failed saves are skipped; a
 * component failure stops the run.
 */
#include "app/FolderBatch.h"

#include <atomic>
#include <csignal>
#include <exception>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/BatchProgress.h"
#include "app/BatchStream.h"
#include "app/OutputSizing.h"
#include "app/ResizerSample.h"
#include "imageio/FileMessages.h"
#include "imageio/ImageLoader.h"
#include "core/SurfaceFormat.h"
#include "gpuruntime/gpu_runtime.h"

namespace quor_app {

using quor_io::HostImage;
using quor_io::MessageCapture;
using quor_io::enumerateFiles;
using quor_io::loadImage;
using quor_io::outputNameFor;

namespace {

// An image as a loader hands it to the resizing thread: the load's status, the image and the
// reader's captured text.
struct LoadedImage {
    quorStatus_t status = QUOR_OK;
    HostImage image;       // inputFileName and outputFileName are set even when the load failed
    std::string messages;  // what the reader said, printed when the image's turn comes
};

// One reusable output slot: the resized pixels plus everything save needs to write them.
struct FolderResult {
    PinnedBuffer output;  // allocated on first use, then reused
    std::string inputName;
    std::string outputName;
    quorSurfaceFormat_t format = QUOR_I8;
    uint32_t maxValue = 0;  // the source's largest sample value: the range the result keeps
    uint32_t height = 0;
};

// Results being filled while others are saved.
constexpr size_t kResultBuffers = 2;

// An interrupt (Ctrl-C) or a termination request stops the batch after the
// image being resized, once the saves under way are complete, so that no
// output is left half written. A second one ends the process at once.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

// Only sets the lock-free flag, then restores the default action so that a second signal of the
// same kind ends the process.
extern "C" void requestInterrupt(int signal)
{
    interruptRequested.store(true);
    std::signal(signal, SIG_DFL);
}

// Installs the handler for SIGINT and SIGTERM for one run and puts back the previous handlers when
// destroyed.
class InterruptGuard {
public:
    InterruptGuard()
    {
        // A flag left set by an earlier run would otherwise stop this one at its first image.
        interruptRequested.store(false);
        previousInterrupt_ = std::signal(SIGINT, requestInterrupt);
        previousTerminate_ = std::signal(SIGTERM, requestInterrupt);
    }
    ~InterruptGuard()
    {
        std::signal(SIGINT, previousInterrupt_);
        std::signal(SIGTERM, previousTerminate_);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previousInterrupt_)(int) = SIG_DFL;
    void (*previousTerminate_)(int) = SIG_DFL;
};

int currentDevice()
{
    int device = 0;
    return cudaGetDevice(&device) == cudaSuccess ? device : 0;
}

// The batch of one folder run: its state and the three stages.
class FolderRun {
public:
    FolderRun(ResizerSampleOptions& options, std::vector<std::string> paths, const ComponentSizes& sizes)
        : options_(options), device_(currentDevice()), pattern_(options.OutputPath), paths_(std::move(paths)),
          sizes_(sizes), sample_(options.Info), progress_(paths_.size())
    {
    }

    quorStatus_t run(size_t& skipped, StepFailure& failure);

private:
    LoadedImage load(size_t index) const;
    BatchStep process(LoadedImage& item, FolderResult& result);
    BatchStep resize(LoadedImage& item, FolderResult& result);
    void save(FolderResult& result);
    void skip(const StepFailure& reason);

    ResizerSampleOptions& options_;
    // The device of this thread. The loaders allocate the images' pinned
    // buffers on it too (it would otherwise start a context on device 0).
    int device_ = 0;
    const std::string pattern_;
    const std::vector<std::string> paths_;
    const ComponentSizes sizes_;
    ResizerSample sample_;
    BatchProgress progress_;

    // Owned by the resizing thread.
    bool created_ = false;
    quorSurfaceFormat_t firstFormat_ = QUOR_I8;
    size_t processed_ = 0;
    quorStatus_t status_ = QUOR_OK;
    StepFailure failure_;
    // Counted by the saving thread.
    std::atomic<size_t> saved_{0};
};

LoadedImage FolderRun::load(size_t index) const
{
    cudaSetDevice(device_);
    LoadedImage item;
    const std::string outputName = outputNameFor(pattern_, index);
    {
        const MessageCapture capture(item.messages);
        item.status = loadImage(paths_[index], outputName, item.image, 0, 0, 0);
    }
    // A failed load may leave the names unset: the report needs them.
    item.image.inputFileName = paths_[index];
    item.image.outputFileName = outputName;
    return item;
}

void FolderRun::skip(const StepFailure& reason) { progress_.message(skippedImageLine(reason)); }

BatchStep FolderRun::process(LoadedImage& item, FolderResult& result)
{
    // Checked before each image; a Stop here drops the images loaded ahead, and they count as
    // skipped in the summary.
    if (interruptRequested.load()) return BatchStep::Stop;
    progress_.clear();
    // The loader's text is printed here, in list order, not at load time on the loader threads.
    if (!item.messages.empty()) progress_.message(item.messages);
    const BatchStep step = resize(item, result);
    ++processed_;
    progress_.show(processed_);
    return step;
}

BatchStep FolderRun::resize(LoadedImage& item, FolderResult& result)
{
    const HostImage& image = item.image;
    // A failed load is skipped, with a reason built from its name and status, before the
    // components are touched.
    if (item.status != QUOR_OK) {
        skip({image.inputFileName, RunStep::Load, item.status, loadFailureReason(image.inputFileName, item.status)});
        return BatchStep::Skip;
    }
    // The first image loaded decides the pixel format of the components.
    if (!created_) {
        // Set before createRunComponents so the components are created for this image's format.
        options_.SurfaceFmt = image.surfaceFmt;
        status_ = createRunComponents(sample_, options_, sizes_.scaleFactor, failure_);
        // A creation failure stops the whole batch; status_ and failure_ carry the error out of
        // run.
        if (status_ != QUOR_OK) return BatchStep::Stop;
        created_ = true;
        firstFormat_ = image.surfaceFmt;
        sample_.startImages();
    }
    // Components exist for one format only, so a later image in another format is skipped rather
    // than resized.
    if (image.surfaceFmt != firstFormat_) {
        skip({image.inputFileName, RunStep::Import, QUOR_UNSUPPORTED_FORMAT,
              std::string("its pixel format ") + quor::formatTraceName(image.surfaceFmt) + " differs from " +
                  quor::formatTraceName(firstFormat_) + " of the first image"});
        return BatchStep::Skip;
    }
    const std::string refusal = imageSizeRefusal(options_, sizes_.scaleFactor, image.width, image.height);
    if (!refusal.empty()) {
        // Above the maxima the refusal is reported as an import failure, with the extra stderr
        // line; within them, as a resize failure.
        const bool aboveMaxima = image.width > options_.MaxWidth || image.height > options_.MaxHeight;
        if (aboveMaxima) std::fputs("No decoder initialized with these parameters\n", stderr);
        skip({image.inputFileName, aboveMaxima ? RunStep::Import : RunStep::Resize, QUOR_INVALID_SIZE, refusal});
        return BatchStep::Skip;
    }

    // Preset so that a failed allocation or resize names this image; resizeImage gets the step to
    // update.
    failure_ = {image.inputFileName, RunStep::Export, QUOR_OK, ""};
    // Unlike the per-image refusals above, a failed allocation or resize stops the batch.
    if (result.output.data() == nullptr && (status_ = sample_.allocateOutput(result.output)) != QUOR_OK)
        return BatchStep::Stop;
    if ((status_ = sample_.resizeImage(image, result.output.data(), result.height, failure_.step)) != QUOR_OK)
        return BatchStep::Stop;
    // Copied because the input image is freed before this slot is saved.
    result.inputName = image.inputFileName;
    result.outputName = image.outputFileName;
    result.format = image.surfaceFmt;
    result.maxValue = image.maxValue;
    return BatchStep::Save;
}

void FolderRun::save(FolderResult& result)
{
    // Starts as out of host memory so that a bad_alloc from saveResult, caught below, is reported
    // as that status.
    quorStatus_t status = QUOR_INSUFFICIENT_HOST_MEMORY;
    // The writers' notices go to stderr.
    progress_.quiet([&] {
        try {
            status = sample_.saveResult(result.outputName, result.format, result.maxValue, result.output.data(),
                                        result.height);
        } catch (const std::bad_alloc&) {
        }
    });
    if (status == QUOR_OK) {
        // Atomic because run reads the count on the resizing thread after the saver has ended.
        ++saved_;
        return;
    }
    // A failed save skips only this image; the batch goes on.
    skip({result.inputName, RunStep::Save, status, saveFailureReason(result.outputName, status)});
}

quorStatus_t FolderRun::run(size_t& skipped, StepFailure& failure)
{
    const InterruptGuard interrupts;
    const BatchStages<LoadedImage, FolderResult> stages{
        [this](size_t index) { return load(index); },
        [this](LoadedImage& item, FolderResult& result) { return process(item, result); },
        [this](FolderResult& result) { save(result); },
    };
    std::vector<FolderResult> results(kResultBuffers);
    try {
        // The return value is not needed: every Stop leaves status_ set or the interrupt flag
        // raised, and both are checked below.
        streamBatch(paths_.size(), kFolderLoaders, kFolderWindow, results, stages);
    } catch (const std::bad_alloc& error) {
        std::fprintf(stderr, "Memory allocation failed: %s\n", error.what());
        failure_ = {options_.InputPath, RunStep::Load, QUOR_OK, ""};
        status_ = QUOR_INSUFFICIENT_HOST_MEMORY;
    } catch (const std::exception& error) {  // no thread to load or save with, for one
        failure_ = {options_.InputPath, RunStep::Load, QUOR_OK, error.what()};
        status_ = QUOR_INTERNAL_ERROR;
    }
    progress_.clear();
    if (status_ != QUOR_OK) {
        failure = failure_;
        return status_;
    }

    const size_t total = paths_.size();
    // Everything not saved counts as skipped, including images an interrupt left unprocessed: 10
    // files with 7 saved give 3 skipped.
    skipped = total - saved_;
    if (created_) sample_.finishImages(total);
    std::printf("%zu of %zu images resized, %zu skipped\n", saved_.load(), total, skipped);
    if (interruptRequested.load())
        std::fprintf(stderr, "Interrupted: %zu of %zu images were not processed\n", total - processed_, total);
    return endRun(sample_, options_, failure);
}

}  // namespace

quorStatus_t runFolder(ResizerSampleOptions& options, size_t& skipped, StepFailure& failure)
{
    std::vector<std::string> paths;
    enumerateFiles(options.InputPath, paths);
    // No match fails the run instead of reporting 0 of 0.
    if (paths.empty()) {
        std::fputs("No input files found\n", stderr);
        failure = {options.InputPath, RunStep::Load, QUOR_IO_ERROR, "no file matches the mask"};
        return QUOR_IO_ERROR;
    }
    const double runScale = runScaleFactor(options);
    // The components are sized once for the run's maxima, so every image that fits them shares one
    // set.
    const ComponentSizes sizes = sizeForMaxima(options, runScale);
    // An unset output height takes the largest that the maxima give.
    if (!options.HeightSet) options.OutputHeight = sizes.maxOutputHeight;
    if (quorStatus_t s = checkScaleFactor(options, runScale, failure); s != QUOR_OK) return s;
    std::printf("Maximum scale factor: %.3f\n", runScale);

    FolderRun batch(options, std::move(paths), sizes);
    return batch.run(skipped, failure);
}

}  // namespace quor_app
