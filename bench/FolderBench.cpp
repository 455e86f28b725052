// Folder mode, streamed, against loading, resizing and saving the same images
// one after another on one thread: N images of 2000 x 1500 RGB (hard links of
// one file) resized to 1024 pixels wide, PPM to PPM or, as photos come, JPEG
// to JPEG (quality 90). The program's report goes to /dev/null while a batch
// runs. bench/folder_batch.sh adds the peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/BatchRun.h"
#include "app/OutputSizing.h"
#include "app/ResizerSample.h"
#include "imageio/ImageLoader.h"
#include "imageio/ImageSaver.h"
#include "quorsdk.h"

namespace {

constexpr uint32_t kWidth = 2000;
constexpr uint32_t kHeight = 1500;
constexpr uint32_t kOutputWidth = 1024;

// A scratch folder with `count` inputs of one file type and an output
// folder, removed afterwards. The image looks like a photograph to a JPEG
// coder: smooth shading with fine grain.
class Folder {
public:
    Folder(int count, const std::string& extension)
    {
        std::string name = (std::filesystem::temp_directory_path() / "quor_folder_bench_XXXXXX").string();
        root_ = mkdtemp(name.data());
        std::filesystem::create_directory(root_ / "out");
        const uint32_t pitch = kWidth * 3;
        std::vector<uint8_t> pixels(size_t{pitch} * kHeight);
        uint32_t grain = 12345;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                for (uint32_t c = 0; c < 3; ++c) {
                    grain = grain * 1103515245u + 12345u;
                    const uint32_t shade = (x * (c + 1) / 16 + y * (3 - c) / 12 + (x * y) / 9000) % 200;
                    pixels[size_t{y} * pitch + x * 3 + c] = static_cast<uint8_t>(shade + (grain >> 27));
                }
            }
        }
        std::string first = (root_ / ("img_0000." + extension)).string();
        if (quor_io::saveImage(first, pixels.data(), QUOR_RGB8, kHeight, kWidth, pitch) != QUOR_OK) std::abort();
        for (int i = 1; i < count; ++i) {
            char linkName[32];
            std::snprintf(linkName, sizeof linkName, "img_%04d.", i);
            std::filesystem::create_hard_link(first, root_ / (linkName + extension));
        }
        mask_ = (root_ / ("img_*." + extension)).string();
        pattern_ = (root_ / "out" / ("r_*." + extension)).string();
    }
    ~Folder() { std::filesystem::remove_all(root_); }

    quor_app::ResizerSampleOptions options() const
    {
        quor_app::ResizerSampleOptions options;
        options.InputPath = mask_.c_str();
        options.OutputPath = pattern_.c_str();
        options.IsFolder = true;
        options.MaxWidth = kWidth;
        options.MaxHeight = kHeight;
        options.OutputWidth = kOutputWidth;
        options.RepeatCount = 1;
        return options;
    }

private:
    std::filesystem::path root_;
    std::string mask_;
    std::string pattern_;
};

// Sends standard output to /dev/null for the lifetime of the object.
class QuietOutput {
public:
    QuietOutput() : saved_(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int saved_;
};

// Arguments: the number of images, and the file type (0 PPM, 1 JPEG).
const char* const kExtensions[] = {"ppm", "jpg"};

void BM_FolderStreamed(benchmark::State& state)
{
    const Folder folder(static_cast<int>(state.range(0)), kExtensions[state.range(1)]);
    for (auto _ : state) {
        const quor_app::ResizerSampleOptions options = folder.options();
        const QuietOutput quiet;
        const quor_app::RunOutcome outcome = quor_app::runResize(options);
        if (outcome.status != QUOR_OK || outcome.skippedImages != 0) state.SkipWithError("batch failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same work with no overlap: each image loaded, resized and saved before the next.
void BM_FolderOneAfterAnother(benchmark::State& state)
{
    const Folder folder(static_cast<int>(state.range(0)), kExtensions[state.range(1)]);
    for (auto _ : state) {
        const quor_app::RunPlan plan = quor_app::makeRunPlan(folder.options());
        const double runScale = quor_app::runScaleFactor(plan);
        quor_app::ComponentSizes sizes;
        std::vector<std::string> paths;
        quor_io::enumerateFiles(plan.input, paths);

        const QuietOutput quiet;
        quor_app::ResizerSample sample(plan);
        quor_app::RunStep step = quor_app::RunStep::Load;
        quor_app::PinnedBuffer output;
        if (quor_app::sizeForMaxima(plan, runScale, sizes) != QUOR_OK ||
            sample.createComponents(QUOR_RGB8, sizes) != QUOR_OK ||
            sample.allocateOutput(QUOR_RGB8, output) != QUOR_OK) {
            state.SkipWithError("components not created");
            break;
        }
        sample.startImages();
        for (size_t i = 0; i < paths.size(); ++i) {
            quor_io::HostImage image;
            const std::string outputName = quor_io::outputNameFor(plan.output, i, paths[i]);
            quor_app::ResultLayout layout;
            if (quor_io::loadImage(paths[i], outputName, image, 0, 0, 0) != QUOR_OK ||
                sample.resizeImage(image, output.data(), layout, step) != QUOR_OK ||
                sample.saveResult(outputName, image.surfaceFmt, image.maxValue, output.data(), layout,
                                  &image.metadata) != QUOR_OK) {
                state.SkipWithError("image failed");
                break;
            }
        }
        sample.finishImages(paths.size());
        sample.destroyComponents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The CPU column is the whole process's, all threads.
BENCHMARK(BM_FolderStreamed)->Args({16, 0})->Args({64, 0})->Args({16, 1})->Args({64, 1})->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()->UseRealTime()->Iterations(2);
BENCHMARK(BM_FolderOneAfterAnother)->Args({16, 0})->Args({64, 0})->Args({16, 1})->Args({64, 1})->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (quorInit(1, 0) != QUOR_OK) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
