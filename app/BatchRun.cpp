#include "BatchRun.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "BandStream.h"
#include "BatchProgress.h"
#include "BatchStream.h"
#include "DecodeShrink.h"
#include "HeaderMaxima.h"
#include "Interrupts.h"
#include "OutputSizing.h"
#include "Report.h"
#include "ResizerSample.h"
#include "RunFailure.h"
#include "RunPlan.h"
#include "imageio/FileMessages.h"
#include "imageio/ImageLoader.h"
#include "imageio/ImageSaver.h"

namespace quor_app {

using quor_io::HostImage;

namespace {

struct LoadedImage {
    quorStatus_t status = QUOR_OK;
    HostImage image;       // inputFileName and outputFileName are set even when the load failed
    std::string messages;  // what the reader said, printed when the image's turn comes
    // An image streamed in bands: its open file (the image has no pixels) and its bands.
    std::unique_ptr<quor_io::ImageRowReader> rows;
    std::optional<BandPlan> bands;
};

struct BatchResult {
    PinnedBuffer output;  // allocated on first use, then reused (grown for a format of larger pixels)
    std::string inputName;
    std::string outputName;
    quorSurfaceFormat_t format = QUOR_I8;
    uint32_t maxValue = 0;  // the source's largest sample value: the range the result keeps
    ResultLayout layout;
    quor_io::ImageMetadata metadata;  // the source's, for the result; empty with -strip
    bool flattened = false;  // its alpha is flattened onto the background when saved
};

// Results being filled while others are saved.
constexpr size_t kResultBuffers = 2;

// What kept the one image of a single-file run from loading, ahead of the
// run's failure line: a missing file, or one that is damaged.
void reportUnreadImage(const RunPlan& plan, const std::string& path, quorStatus_t status)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        std::fprintf(stderr, "Input image file %s has not been found!\n", plan.shown(path).c_str());
    } else if (status == QUOR_IO_ERROR || status == QUOR_INVALID_FORMAT) {
        std::fprintf(stderr, "Input image file %s is damaged or truncated\n", plan.shown(path).c_str());
    }
}

// The image as the run resizes it: decoded, and sized from the file's image.
SourceSize sourceSizeOf(const HostImage& image)
{
    return {image.width, image.height, image.fullWidth, image.fullHeight};
}

// Why a padded or flattened result cannot have the plan's background: a
// value outside the output's range (the source's sample range, which the
// result keeps). Gray images use the first value only.
StepFailure backgroundRefusal(const RunPlan& plan, const HostImage& image)
{
    const bool flattened = plan.backgroundGiven && quor_io::flattensAlpha(image.outputFileName, image.surfaceFmt);
    if (plan.fit != QUOR_FIT_PAD && !flattened) return {};
    const uint32_t channels = quor_io::formatTraits(image.surfaceFmt).channels <= 2 ? 1 : 3;
    for (uint32_t c = 0; c < channels; ++c) {
        if (plan.background[c] <= image.maxValue) continue;
        return {image.inputFileName, RunStep::Resize, QUOR_INVALID_VALUE,
                "background value " + std::to_string(plan.background[c]) + " is outside the output's range 0 to " +
                    std::to_string(image.maxValue)};
    }
    return {};
}

// Whether the run streams its one image in bands where its file types and
// options allow: a single file resized once and not padded, unless the
// environment's QUOR_STREAM is 0 (the whole image is then loaded first, as
// in a folder run).
bool streamsBands(const RunPlan& plan)
{
    const char* setting = std::getenv("QUOR_STREAM");
    const bool disabled = setting != nullptr && std::strcmp(setting, "0") == 0;
    return !disabled && !plan.folder && plan.repeat == 1 && plan.fit != QUOR_FIT_PAD;
}

// The batch of one run: its state and the three stages.
class BatchRun {
public:
    BatchRun(const RunPlan& plan, std::vector<std::string> inputs)
        : plan_(plan), inputs_(std::move(inputs)),
          // Headerless files are read at the size given on the command line, in a single-file run only.
          rawSize_(plan.folder ? RawSize{} : RawSize{plan.maxWidth, plan.maxHeight, 8}),
          // A folder's images are held to its maxima as soon as their headers are read; a single
          // image, whose size decides the components, to the pixel limit alone.
          limits_{plan.folder ? plan.maxWidth : 0, plan.folder ? plan.maxHeight : 0, plan.maxPixels},
          decodeScale_(decodeScaleFor(plan)), streamsBands_(streamsBands(plan)), sample_(plan_),
          progress_(plan_.folder ? inputs_.size() : 0)
    {
    }

    // Decides the components' sizes for the plan's maxima before any image
    // is loaded (a folder run); false, with the failure, when the scale
    // factor is above the limit.
    bool sizeForFolder(StepFailure& failure);
    quorStatus_t run(size_t& skipped, StepFailure& failure);

private:
    std::string outputName(size_t index) const
    {
        return plan_.folder ? quor_io::outputNameFor(plan_.output, index, inputs_[index], plan_.treeRoot) : plan_.output;
    }
    // The SDK's refusal of the sizes: its status and reason become the run's failure.
    bool sized(quorStatus_t status);
    bool createComponents(const HostImage& image, const std::optional<BandPlan>& bands);
    LoadedImage load(size_t index) const;
    bool openBands(const std::string& input, const std::string& output, LoadedImage& item) const;
    BatchStep resizeBands(LoadedImage& item);
    BatchStep process(LoadedImage& item, BatchResult& result);
    BatchStep resize(LoadedImage& item, BatchResult& result);
    void save(BatchResult& result);
    void skip(const StepFailure& reason);
    void reportFlattening(const BatchResult& result) const;
    quorStatus_t endRun(StepFailure& failure);

    // A copy: a single-file run fills in its maxima at its image.
    RunPlan plan_;
    const std::vector<std::string> inputs_;
    struct RawSize {
        uint32_t width = 0, height = 0, bits = 0;
    };
    const RawSize rawSize_;
    const quor_io::ImageLimits limits_;
    const quor_io::DecodeScale decodeScale_;
    const bool streamsBands_;
    std::optional<ComponentSizes> sizes_;
    ResizerSample sample_;
    BatchProgress progress_;

    // Owned by the resizing thread. True once the first set of components exists.
    bool created_ = false;
    size_t processed_ = 0;
    size_t resized_ = 0;  // images the components resized: the summary's rate counts these alone
    quorStatus_t status_ = QUOR_OK;
    StepFailure failure_;
    // Written by the saving thread, read once it has ended.
    std::atomic<size_t> saved_{0};
    std::atomic<bool> flattenReported_{false};  // the flattening is reported once a run
    StepFailure saveFailure_;
};

bool BatchRun::sized(quorStatus_t status)
{
    if (status == QUOR_OK) return true;
    status_ = status;
    failure_ = {plan_.input, RunStep::Components, status, quorGetLastError()};
    return false;
}

bool BatchRun::sizeForFolder(StepFailure& failure)
{
    const double runScale = runScaleFactor(plan_);
    ComponentSizes sizes;
    if (!sized(sizeForMaxima(plan_, runScale, sizes))) {
        failure = failure_;
        return false;
    }
    report("Maximum scale factor: %.3f\n", runScale);
    sizes_ = sizes;
    return true;
}

// Creates the components for the image's pixel format. The first set also
// settles what the run's sets share: the sizes (a single image's own), the
// trace log and the timers.
bool BatchRun::createComponents(const HostImage& image, const std::optional<BandPlan>& bands)
{
    if (!sizes_) {
        // The single image decides the maxima the options leave open.
        if (plan_.maxWidth == 0) plan_.maxWidth = image.width;
        if (plan_.maxHeight == 0) plan_.maxHeight = image.height;
        const double runScale = runScaleFactor(plan_);
        // Maxima given on the command line may be smaller than the image, which is then skipped.
        const bool fits = image.width <= plan_.maxWidth && image.height <= plan_.maxHeight;
        ComponentSizes sizes;
        if (!sized(fits ? sizeForImage(plan_, runScale, sourceSizeOf(image), sizes)
                        : sizeForImage(plan_, runScale, {plan_.maxWidth, plan_.maxHeight}, sizes)))
            return false;
        if (bands) {
            sizes.bandSourceRows = bands->maxSourceRows;
            sizes.bandRows = bands->maxRows;
        }
        sizes_ = sizes;
    }
    failure_ = {plan_.input, RunStep::Components, QUOR_OK, ""};
    if (!created_ && !plan_.logFile.empty()) {
        // Reopened (which truncates it): the trace holds this run's components.
        if ((status_ = quorTraceOpen(plan_.logFile.c_str())) != QUOR_OK) {
            failure_.reason = "the trace log " + plan_.logFile + " cannot be written";
            return false;
        }
    }
    if ((status_ = sample_.createComponents(image.surfaceFmt, *sizes_)) != QUOR_OK) {
        failure_.reason = quorGetLastError();
        return false;
    }
    if (!created_) sample_.startImages();
    created_ = true;
    return true;
}

LoadedImage BatchRun::load(size_t index) const
{
    LoadedImage item;
    const std::string output = outputName(index);
    {
        const quor_io::MessageCapture capture(item.messages);
        if (!streamsBands_ || !openBands(inputs_[index], output, item))
            item.status = quor_io::loadImage(inputs_[index], output, item.image, rawSize_.height, rawSize_.width,
                                             rawSize_.bits, limits_, decodeScale_, plan_.toSrgb);
    }
    // A failed load may leave the names unset: the report needs them.
    item.image.inputFileName = inputs_[index];
    item.image.outputFileName = output;
    return item;
}

// Opens the image to be streamed in bands where its reader, the output's
// writer and the layout allow it; reads it whole from the open file where
// only the writer or the layout do not. False, having said nothing, where
// loadImage is to read it.
bool BatchRun::openBands(const std::string& input, const std::string& output, LoadedImage& item) const
{
    std::unique_ptr<quor_io::ImageRowReader> rows;
    std::string messages;
    {
        const quor_io::MessageCapture capture(messages);
        item.status = quor_io::openImageRows(input, output, item.image, rows, limits_, decodeScale_, plan_.toSrgb);
    }
    if (item.status == QUOR_UNSUPPORTED_FORMAT) return false;
    if (!messages.empty()) quor_io::fileMessage("%s", messages.c_str());
    if (item.status != QUOR_OK) return true;
    const HostImage& image = item.image;
    quorResizeLayout_t layout{};
    if (quor_io::savesByRows(output, image.surfaceFmt) &&
        fileLayout(plan_, image.fullWidth, image.fullHeight, layout) == QUOR_OK)
        item.bands = planBands(image.width, image.height, layout);
    if (item.bands)
        item.rows = std::move(rows);
    else
        item.status = rows->readWhole(item.image);
    return true;
}

void BatchRun::skip(const StepFailure& reason) { progress_.message(skippedImageLine(reason)); }

// Once a run, at the first result saved flattened: the background in the
// result's range (white, its largest value, unless one was given).
void BatchRun::reportFlattening(const BatchResult& result) const
{
    uint32_t background[3] = {result.maxValue, result.maxValue, result.maxValue};
    if (plan_.backgroundGiven) std::copy(plan_.background, plan_.background + 3, background);
    if (quor_io::formatTraits(result.format).channels == 2)
        report("Transparent pixels flattened onto the background %u (the output type has no alpha)\n", background[0]);
    else
        report("Transparent pixels flattened onto the background %u,%u,%u (the output type has no alpha)\n",
               background[0], background[1], background[2]);
}

BatchStep BatchRun::process(LoadedImage& item, BatchResult& result)
{
    if (interruptRequested()) return BatchStep::Stop;
    progress_.clear();
    if (!item.messages.empty()) progress_.message(item.messages);
    const BatchStep step = resize(item, result);
    ++processed_;
    progress_.show(processed_);
    return step;
}

BatchStep BatchRun::resize(LoadedImage& item, BatchResult& result)
{
    const HostImage& image = item.image;
    if (item.status != QUOR_OK) {
        StepFailure failure{image.inputFileName, RunStep::Load, item.status,
                            loadFailureReason(image.inputFileName, item.status)};
        if (item.status == QUOR_INVALID_SIZE) {
            // Refused from its header: nothing was decoded.
            failure = loadLimitRefusal(plan_, image.width, image.height);
            failure.image = image.inputFileName;
            if (failure.step == RunStep::Import) std::fputs("No decoder initialized with these parameters\n", stderr);
        }
        if (plan_.folder) {
            skip(failure);
            return BatchStep::Skip;
        }
        // The one image of a run: its loss is the run's failure.
        reportUnreadImage(plan_, image.inputFileName, item.status);
        status_ = item.status;
        failure_ = failure;
        return BatchStep::Stop;
    }
    // The first image of each pixel format gets the components for that format.
    if (!sample_.hasComponents(image.surfaceFmt) && !createComponents(image, item.bands)) return BatchStep::Stop;
    StepFailure refusal = imageSizeRefusal(plan_, *sizes_, sourceSizeOf(image));
    if (refusal.status == QUOR_OK) refusal = backgroundRefusal(plan_, image);
    if (refusal.status != QUOR_OK) {
        // Beyond the maxima the import has no place for the image.
        if (refusal.step == RunStep::Import) std::fputs("No decoder initialized with these parameters\n", stderr);
        refusal.image = image.inputFileName;
        if (plan_.folder) {
            skip(refusal);
            return BatchStep::Skip;
        }
        // The one image of a run: its refusal is the run's failure.
        status_ = refusal.status;
        failure_ = refusal;
        return BatchStep::Stop;
    }

    if (item.rows) return resizeBands(item);
    failure_ = {image.inputFileName, RunStep::Export, QUOR_OK, ""};
    if ((status_ = sample_.allocateOutput(image.surfaceFmt, result.output)) != QUOR_OK) return BatchStep::Stop;
    if ((status_ = sample_.resizeImage(image, result.output.data(), result.layout, failure_.step)) != QUOR_OK) {
        failure_.reason = quorGetLastError();
        return BatchStep::Stop;
    }
    result.inputName = image.inputFileName;
    result.outputName = image.outputFileName;
    result.format = image.surfaceFmt;
    result.maxValue = image.maxValue;
    result.metadata = plan_.strip ? quor_io::ImageMetadata{} : std::move(item.image.metadata);
    ++resized_;
    result.flattened = quor_io::flattensAlpha(result.outputName, result.format);
    return BatchStep::Save;
}

// The one image of a run streamed through the resize into its file, band by
// band; its failures are those of the whole image's steps.
BatchStep BatchRun::resizeBands(LoadedImage& item)
{
    const HostImage& image = item.image;
    failure_ = {image.inputFileName, RunStep::Resize, QUOR_OK, ""};
    quorResizeLayout_t layout{};
    ResultLayout result;
    if ((status_ = sample_.beginImage(image, layout, result, failure_.step)) != QUOR_OK) {
        failure_.reason = quorGetLastError();
        return BatchStep::Stop;
    }
    std::string outputName = image.outputFileName;
    const auto saveFailure = [&](quorStatus_t status) {
        status_ = status;
        failure_ = {image.inputFileName, RunStep::Save, status, saveFailureReason(outputName, status)};
        return BatchStep::Stop;
    };
    const quor_io::ImageMetadata metadata = plan_.strip ? quor_io::ImageMetadata{} : image.metadata;
    std::unique_ptr<quor_io::ImageRowSaver> saver;
    if (quorStatus_t s = quor_io::openImageRowSaver(
            outputName, image.surfaceFmt, result.height, result.width, result.pitch,
            sample_.saveSettings(image.surfaceFmt, image.maxValue, &metadata), saver);
        s != QUOR_OK)
        return saveFailure(s);

    ResizerSample::BandTimes times;
    RunStep step = RunStep::Import;
    const BandStages stages{
        [&item](uint8_t* rows, uint32_t count) { return item.rows->read(rows, count); },
        [&](const Band& band, const uint8_t* source, uint8_t* rows) {
            return sample_.resizeBand(image, layout, band, source, rows, times, step);
        },
        [&saver, &result](const uint8_t* rows, uint32_t count) { return saver->write(rows, result.pitch, count); },
    };
    const BandOutcome outcome = streamBands(*item.bands, image.pitch, result.pitch, stages);
    switch (outcome.stage) {
    case BandOutcome::Stage::Read:
        // The file failed part way: as a load that failed, and no result is left.
        reportUnreadImage(plan_, image.inputFileName, outcome.status);
        status_ = outcome.status;
        failure_ = {image.inputFileName, RunStep::Load, outcome.status,
                    loadFailureReason(image.inputFileName, outcome.status)};
        return BatchStep::Stop;
    case BandOutcome::Stage::Resize:
        status_ = outcome.status;
        failure_ = {image.inputFileName, step, outcome.status, quorGetLastError()};
        return BatchStep::Stop;
    case BandOutcome::Stage::Write: return saveFailure(outcome.status);
    case BandOutcome::Stage::None: break;
    }
    if (quorStatus_t s = saver->commit(); s != QUOR_OK) return saveFailure(s);
    sample_.endBands(image, result, times);
    ++resized_;
    ++saved_;
    // Written already: nothing is left to save.
    return BatchStep::Skip;
}

void BatchRun::save(BatchResult& result)
{
    quorStatus_t status = QUOR_INSUFFICIENT_HOST_MEMORY;
    // The writers' notices go to stderr.
    progress_.quiet([&] {
        try {
            status = sample_.saveResult(result.outputName, result.format, result.maxValue, result.output.data(),
                                        result.layout, &result.metadata);
            if (status == QUOR_OK && result.flattened && !flattenReported_.exchange(true)) reportFlattening(result);
        } catch (const std::bad_alloc&) {
        }
    });
    if (status == QUOR_OK) {
        ++saved_;
        return;
    }
    const StepFailure failure{result.inputName, RunStep::Save, status, saveFailureReason(result.outputName, status)};
    if (plan_.folder)
        skip(failure);
    else
        saveFailure_ = failure;
}

quorStatus_t BatchRun::endRun(StepFailure& failure)
{
    failure = {plan_.input, RunStep::Components, QUOR_OK, ""};
    if (quorStatus_t s = sample_.destroyComponents(); s != QUOR_OK) return s;
    if (!plan_.logFile.empty()) return quorTraceClose();
    return QUOR_OK;
}

quorStatus_t BatchRun::run(size_t& skipped, StepFailure& failure)
{
    const InterruptGuard interrupts(plan_.folder);
    const BatchStages<LoadedImage, BatchResult> stages{
        [this](size_t index) { return load(index); },
        [this](LoadedImage& item, BatchResult& result) { return process(item, result); },
        [this](BatchResult& result) { save(result); },
    };
    std::vector<BatchResult> results(kResultBuffers);
    try {
        streamBatch(inputs_.size(), kFolderLoaders, kFolderWindow, results, stages);
    } catch (const std::bad_alloc& error) {
        std::fprintf(stderr, "Memory allocation failed: %s\n", error.what());
        failure_ = {plan_.input, RunStep::Load, QUOR_OK, ""};
        status_ = QUOR_INSUFFICIENT_HOST_MEMORY;
    } catch (const std::exception& error) {  // no thread to load or save with, for one
        failure_ = {plan_.input, RunStep::Load, QUOR_OK, error.what()};
        status_ = QUOR_INTERNAL_ERROR;
    }
    progress_.clear();
    if (status_ == QUOR_OK && saveFailure_.status != QUOR_OK) {
        status_ = saveFailure_.status;
        failure_ = saveFailure_;
    }
    if (status_ != QUOR_OK) {
        failure = failure_;
        return status_;
    }

    const size_t total = inputs_.size();
    skipped = total - saved_;
    if (created_) sample_.finishImages(resized_);
    if (plan_.folder) {
        report("%zu of %zu images resized, %zu skipped\n", saved_.load(), total, skipped);
        if (interruptRequested())
            std::fprintf(stderr, "Interrupted: %zu of %zu images were not processed\n", total - processed_, total);
    }
    return endRun(failure);
}

// The inputs of the plan: the one file, the files given, or the files
// matching the mask; none (after the message) when the mask matches nothing.
std::vector<std::string> planInputs(const RunPlan& plan, StepFailure& failure)
{
    if (!plan.folder) return {plan.input};
    if (!plan.files.empty()) return plan.files;
    std::vector<std::string> paths;
    quor_io::enumerateFiles(plan.input, paths, plan.treeRoot.has_value());
    if (paths.empty()) {
        std::fputs("No input files found\n", stderr);
        failure = {plan.input, RunStep::Load, QUOR_IO_ERROR, "no file matches the mask"};
    }
    return paths;
}

}  // namespace

RunOutcome runResize(const ResizerSampleOptions& options)
{
    RunPlan plan = makeRunPlan(options);
    RunOutcome outcome;
    StepFailure failure;
    std::vector<std::string> inputs = planInputs(plan, failure);
    if (plan.folder) maximaFromHeaders(plan, inputs);
    // Without a file whose header tells a size, each is skipped as it loads.
    const bool sizedForFolder = plan.folder && plan.maxWidth != 0 && plan.maxHeight != 0;
    if (inputs.empty()) {
        outcome.status = failure.status;
    } else {
        BatchRun batch(plan, std::move(inputs));
        if (sizedForFolder && !batch.sizeForFolder(failure))
            outcome.status = failure.status;
        else
            outcome.status = batch.run(outcome.skippedImages, failure);
    }
    if (outcome.status != QUOR_OK) {
        failure.status = outcome.status;
        failure.image = plan.shown(failure.image);
        reportRunFailure(failure);
    }
    return outcome;
}

}  // namespace quor_app
