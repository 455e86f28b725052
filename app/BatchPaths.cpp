#include "BatchPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "FileTypes.h"
#include "imageio/ImageFileTypes.h"
#include "imageio/ImageLoader.h"

namespace quor_app {

using quor_io::enumerateFiles;
using quor_io::hasExtension;
using quor_io::outputNameFor;

namespace {

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> fileId(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileId{status.st_dev, status.st_ino};
}

// Where a file that does not exist yet would be created: its absolute path
// with '.', '..' and the symbolic links of its existing directories resolved.
std::filesystem::path placeOf(const std::filesystem::path& absolute)
{
    std::error_code error;
    std::filesystem::path place = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute : place;
}

// The names a result given this name may be saved under: the saver writes a
// gray image named ".ppm" as ".pgm" and a colour image named ".pgm" as ".ppm".
std::vector<std::string> savedNames(const std::string& name)
{
    std::vector<std::string> names = {name};
    if (hasExtension(name.c_str(), ".ppm") || hasExtension(name.c_str(), ".pgm")) {
        std::string twin = name;
        char& middle = twin[twin.rfind('.') + 2];
        const char swapped = std::tolower(static_cast<unsigned char>(middle)) == 'p' ? 'g' : 'p';
        middle = std::isupper(static_cast<unsigned char>(middle))
                     ? static_cast<char>(std::toupper(static_cast<unsigned char>(swapped)))
                     : swapped;
        names.push_back(twin);
    }
    return names;
}

// True, after the message, when the trace log is one of the run's files.
bool logClashes(const std::string& log, const std::vector<std::string>& inputs,
                const std::vector<std::string>& outputs)
{
    for (const std::string& input : inputs) {
        if (!sameFile(log, input)) continue;
        std::fprintf(stderr, "Log file %s would overwrite input file %s\n", log.c_str(), input.c_str());
        return true;
    }
    for (const std::string& output : outputs) {
        for (const std::string& name : savedNames(output)) {
            if (!sameFile(log, name)) continue;
            std::fprintf(stderr, "Log file %s and output file %s are the same file\n", log.c_str(), name.c_str());
            return true;
        }
    }
    return false;
}

}  // namespace

bool sameFile(const std::string& first, const std::string& second)
{
    const std::optional<FileId> firstId = fileId(first);
    const std::optional<FileId> secondId = fileId(second);
    if (firstId || secondId) return firstId == secondId;
    // Made absolute first: a relative name with no existing part would stay
    // relative. Resolving links cannot change the last name of a file that
    // does not exist, so different last names settle it without a look at
    // the directories (a batch compares the log with every output name).
    std::error_code error;
    const std::filesystem::path firstPath = std::filesystem::absolute(first, error).lexically_normal();
    const std::filesystem::path secondPath = std::filesystem::absolute(second, error).lexically_normal();
    if (firstPath.filename() != secondPath.filename()) return false;
    return placeOf(firstPath) == placeOf(secondPath);
}

std::optional<OutputOverInput> findOutputOverInput(const std::vector<std::string>& inputs,
                                                   const std::string& pattern,
                                                   const std::optional<std::string>& treeRoot)
{
    // Inputs exist, so an output is one of them only when it exists too and
    // is the same file: one look-up per output, however large the batch.
    std::map<FileId, size_t> inputIndex;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (const std::optional<FileId> id = fileId(inputs[i])) inputIndex.emplace(*id, i);
    }
    for (size_t output = 0; output < inputs.size(); ++output) {
        const std::optional<FileId> id = fileId(outputNameFor(pattern, output, inputs[output], treeRoot));
        if (!id) continue;
        if (const auto found = inputIndex.find(*id); found != inputIndex.end())
            return OutputOverInput{output, found->second};
    }
    return std::nullopt;
}

std::optional<SharedOutput> findSharedOutput(const std::vector<std::string>& outputs)
{
    // Compared as absolute, normalised paths: "out/a.jpg" and "./out/a.jpg" are one file.
    std::map<std::filesystem::path, size_t> firstWith;
    for (size_t i = 0; i < outputs.size(); ++i) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(outputs[i], error).lexically_normal();
        if (const auto [found, added] = firstWith.emplace(path, i); !added) return SharedOutput{found->second, i};
    }
    return std::nullopt;
}

std::optional<std::string> prepareOutputFolders(const std::vector<std::string>& outputs)
{
    std::set<std::filesystem::path> folders;
    for (const std::string& output : outputs) {
        const std::filesystem::path folder = std::filesystem::path(output).parent_path();
        folders.insert(folder.empty() ? std::filesystem::path(".") : folder);
    }
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // Search permission too: a file is created in a folder by its name.
        if (error || access(folder.c_str(), W_OK | X_OK) != 0) return folder.string();
    }
    return std::nullopt;
}

bool checkRunPaths(const BaseOptions& options)
{
    if (options.InputPath == nullptr || options.OutputPath == nullptr) return true;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    if (options.IsFolder) {
        const std::string pattern = options.OutputPath;
        // Without '*' or "%s" every image would be written to the one name, each replacing the one before.
        if (pattern.find('*') == std::string::npos && pattern.find("%s") == std::string::npos) {
            std::fprintf(stderr, "Output name pattern %s should contain '*' in folder mode\n", pattern.c_str());
            return false;
        }
        const std::optional<std::string> treeRoot =
            options.Recursive ? std::optional(quor_io::maskFolder(options.InputPath)) : std::nullopt;
        if (options.InputFiles.empty())
            enumerateFiles(options.InputPath, inputs, options.Recursive);
        else
            inputs = options.InputFiles;
        if (const std::optional<OutputOverInput> clash = findOutputOverInput(inputs, pattern, treeRoot)) {
            std::fprintf(stderr, "Output file %s would overwrite input file %s\n",
                         outputNameFor(pattern, clash->output, inputs[clash->output], treeRoot).c_str(),
                         inputs[clash->input].c_str());
            return false;
        }
        for (size_t i = 0; i < inputs.size(); ++i) outputs.push_back(outputNameFor(pattern, i, inputs[i], treeRoot));
        if (const std::optional<SharedOutput> shared = findSharedOutput(outputs)) {
            std::fprintf(stderr, "Input files %s and %s would both be written to %s\n",
                         inputs[shared->first].c_str(), inputs[shared->second].c_str(),
                         outputs[shared->second].c_str());
            return false;
        }
    } else {
        inputs.emplace_back(options.InputPath);
        outputs.emplace_back(options.OutputPath);
    }
    if (options.LogFile != nullptr && logClashes(options.LogFile, inputs, outputs)) return false;
    // Known before the first image is decoded, not after the last; a run that
    // its file types will refuse leaves the file system as it was.
    if (options.IsFolder && checkFileTypes(options.InputPath, options.OutputPath) == 0) {
        if (const std::optional<std::string> folder = prepareOutputFolders(outputs)) {
            std::fprintf(stderr, "Output folder %s cannot be created or written\n", folder->c_str());
            return false;
        }
    }
    return true;
}

}  // namespace quor_app
