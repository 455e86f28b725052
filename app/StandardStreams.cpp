/*
 * Lets a single-image run read its image from standard input and write its result to standard
 * output by going through files in a private temporary folder. open checks the options, spoolInput
 * copies standard input to a file named after the type its content shows, and nameOutput points
 * the output at a file in the same folder. After saving, deliver copies that file to standard
 * output. The names are also copied into a static record, so removeStandardStreamFiles can delete
 * them from a signal handler, while the destructor removes the folder in a normal exit.
 */
#include "StandardStreams.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "FileTypes.h"
#include "Report.h"
#include "imageio/ImageFileTypes.h"

namespace quor_app {

namespace {

constexpr size_t kChunk = 1 << 16;

// The folder and its files as a signal handler finds them: each name is
// written whole before the count that publishes it grows.
struct SignalSafeNames {
    // spoolInput keeps two names and nameOutput up to two, so the four slots cover every name of a
    // run.
    char folder[PATH_MAX] = {};
    // The input as spooled and as named by its type, the output, and the
    // output's PGM/PPM twin, which the saver may write instead.
    char files[4][PATH_MAX] = {};
    std::atomic<int> fileCount{0};
    std::atomic<bool> hasFolder{false};
};
SignalSafeNames signalSafeNames;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read in a signal handler");

void copyName(char (&to)[PATH_MAX], const std::string& name)
{
    // Longer names are cut to fit along with their terminator.
    const size_t size = std::min(name.size(), size_t{PATH_MAX - 1});
    std::memcpy(to, name.data(), size);
    to[size] = '\0';
}

bool isStandardInput(const char* name) { return name != nullptr && std::strcmp(name, kStandardStream) == 0; }

// "-", or a type's extension and ":-" ("png:-"): the type named, or empty for the input's.
bool standardOutputType(const char* name, std::string& type)
{
    if (name == nullptr) return false;
    const std::string_view text(name);
    if (text == kStandardStream) {
        type.clear();
        return true;
    }
    // At least one character must precede ":-", and only letters and digits may, so "PNG:-" gives
    // the type "png" and ":-" alone is refused.
    if (text.size() < 3 || text.substr(text.size() - 2) != ":-") return false;
    const std::string_view prefix = text.substr(0, text.size() - 2);
    if (!std::all_of(prefix.begin(), prefix.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return false;
    type = prefix;
    std::transform(type.begin(), type.end(), type.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return true;
}

// The first bytes of a file, those its type's signature is matched against.
std::string headOf(const char* path)
{
    // A file that cannot be opened gives an empty string, and a short file gives only the bytes it
    // has.
    char head[quor_io::kLongestSignature] = {};
    size_t size = 0;
    if (std::FILE* file = std::fopen(path, "rb")) {
        size = std::fread(head, 1, sizeof head, file);
        std::fclose(file);
    }
    return std::string(head, size);
}

// The type a file's content names, or its name when the content names none.
const quor_io::ImageFileType* typeOfFile(const char* path)
{
    const quor_io::ImageFileType* type = quor_io::imageFileTypeOfHead(headOf(path));
    // The content decides first, and the name is consulted only when no signature matches.
    return type != nullptr ? type : quor_io::imageFileTypeOf(path);
}

// Writes all bytes to the descriptor, across short writes and interruptions.
bool writeAll(int to, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = write(to, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes also counts as failure, so the loop cannot spin without progress.
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool namesStandardOutput(const char* name)
{
    std::string type;
    return standardOutputType(name, type);
}

SpoolResult spool(int from, int to, uint64_t limit)
{
    std::vector<char> buffer(kChunk);
    uint64_t total = 0;
    for (;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return SpoolResult::ReadFailed;
        if (got == 0) return SpoolResult::Done;
        total += static_cast<uint64_t>(got);
        // The limit is checked before the chunk is written. With a limit of 100000, the second
        // 65536-byte read brings the total to 131072 and returns TooLarge, and the file holds only
        // 65536 bytes.
        if (total > limit) return SpoolResult::TooLarge;
        if (!writeAll(to, buffer.data(), static_cast<size_t>(got))) return SpoolResult::WriteFailed;
    }
}

void removeStandardStreamFiles() noexcept
{
    // Only atomic loads, unlink and rmdir are used here. Names are read only up to the published
    // count, and rmdir removes the folder only once it is empty.
    if (!signalSafeNames.hasFolder.load()) return;
    const int count = signalSafeNames.fileCount.load();
    for (int i = 0; i < count; ++i) unlink(signalSafeNames.files[i]);
    rmdir(signalSafeNames.folder);
}

StandardStreams::~StandardStreams()
{
    if (folder_.empty()) return;
    // The published names are withdrawn before the removal, so a signal during remove_all does not
    // act on the same paths.
    signalSafeNames.hasFolder = false;
    signalSafeNames.fileCount = 0;
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

void StandardStreams::keep(const std::string& file)
{
    const int count = signalSafeNames.fileCount.load();
    // Names beyond the four slots are dropped without notice.
    if (count == static_cast<int>(std::size(signalSafeNames.files))) return;
    copyName(signalSafeNames.files[count], file);
    signalSafeNames.fileCount = count + 1;
}

bool StandardStreams::makeFolder()
{
    // One folder serves both input and output, and later calls reuse it.
    if (!folder_.empty()) return true;
    const char* temporary = std::getenv("TMPDIR");
    std::string name = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                       "/quor_resize.XXXXXX";
    // mkdtemp replaces the six X's in place and creates the folder with owner-only access.
    if (mkdtemp(name.data()) == nullptr) {
        std::fprintf(stderr, "Temporary folder %s cannot be created: %s\n", name.c_str(), std::strerror(errno));
        return false;
    }
    folder_ = name;
    copyName(signalSafeNames.folder, folder_);
    signalSafeNames.fileCount = 0;
    signalSafeNames.hasFolder = true;
    // Ended by a signal, the run removes the folder too (a spooled input may be large).
    interrupts_.emplace(false);
    return true;
}

bool StandardStreams::open(BaseOptions& options)
{
    std::string outputType;
    const bool toStandardOutput = standardOutputType(options.OutputPath, outputType);
    if (options.IsFolder) {
        const bool listed = std::any_of(options.InputFiles.begin(), options.InputFiles.end(),
                                        [](const std::string& name) { return name == kStandardStream; });
        if (isStandardInput(options.InputPath) || listed) {
            std::fputs("Standard input holds one image: it cannot be read in folder mode (use -i -)\n", stderr);
            return false;
        }
        if (toStandardOutput) {
            std::fputs("Standard output takes one image: it cannot be the output of a folder batch\n", stderr);
            return false;
        }
        return true;
    }
    // Nothing but the image may reach standard output: the report goes with the messages.
    if (toStandardOutput) setReportStream(stderr);
    if (isStandardInput(options.InputPath) && !spoolInput(options)) return false;
    // Standard input is spooled before the output is named, because nameOutput may read the
    // spooled file's content to find its type.
    return !toStandardOutput || nameOutput(options);
}

bool StandardStreams::spoolInput(BaseOptions& options)
{
    // A terminal would wait for typing, so only a pipe or a redirected file is accepted.
    if (isatty(STDIN_FILENO) == 1) {
        std::fputs("Standard input is a terminal: give the image through a pipe or a redirection\n", stderr);
        return false;
    }
    if (!makeFolder()) return false;
    const std::string spooled = folder_ + "/input";
    // The name is published before the file is created, so an interrupt during a long spool still
    // removes it.
    keep(spooled);
    // O_EXCL refuses a file already present, and mode 0600 keeps it to the owner.
    const int file = ::open(spooled.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    SpoolResult result = file < 0 ? SpoolResult::WriteFailed : spool(STDIN_FILENO, file, kMaxStandardInputBytes);
    // errno is saved at once, before close can change it, for the messages below.
    const int error = errno;
    // A failed close turns a complete spool into a write failure, since close can report data that
    // was not stored.
    if (file >= 0 && close(file) != 0 && result == SpoolResult::Done) result = SpoolResult::WriteFailed;
    switch (result) {
    case SpoolResult::Done: break;
    case SpoolResult::TooLarge:
        std::fprintf(stderr, "Standard input holds more than %llu MiB: save the image to a file and name it with -i\n",
                     static_cast<unsigned long long>(kMaxStandardInputBytes >> 20));
        return false;
    case SpoolResult::ReadFailed:
        std::fprintf(stderr, "Standard input cannot be read: %s\n", std::strerror(error));
        return false;
    case SpoolResult::WriteFailed:
        std::fprintf(stderr, "Standard input cannot be stored in %s: %s\n", folder_.c_str(), std::strerror(error));
        return false;
    }
    // Named by its type, as the program's input names are.
    const quor_io::ImageFileType* type = quor_io::imageFileTypeOfHead(headOf(spooled.c_str()));
    if (type == nullptr || !type->commandLineName || type->read == nullptr) {
        std::fputs("Standard input holds no image of a type this program reads\n", stderr);
        return false;
    }
    // The detected type's first extension is appended, e.g. ".../input" becomes ".../input.png"
    // for PNG content, so steps that go by the name see the content's type.
    input_ = spooled + type->extensions[0];
    // Both the old and the new path are published before the rename, so whichever exists is
    // covered.
    keep(input_);
    if (std::rename(spooled.c_str(), input_.c_str()) != 0) {
        std::fprintf(stderr, "Standard input cannot be stored in %s: %s\n", folder_.c_str(), std::strerror(errno));
        return false;
    }
    // Messages keep showing "-" while the run reads the spooled file.
    options.InputShown = options.InputPath;
    options.InputPath = input_.c_str();
    return true;
}

bool StandardStreams::nameOutput(BaseOptions& options)
{
    std::string extension;
    std::string outputType;
    standardOutputType(options.OutputPath, outputType);
    // A bare "-" borrows the input's type, read from its content first. That type must be one the
    // program writes.
    if (outputType.empty()) {
        const quor_io::ImageFileType* type = typeOfFile(options.InputPath);
        if (type == nullptr || type->extensions[0] == nullptr ||
            !takesOutputName(("output" + std::string(type->extensions[0])).c_str())) {
            std::fputs("Standard output takes the input's type, which is not written: name one, as in -o png:-\n",
                       stderr);
            return false;
        }
        extension = type->extensions[0];
    } else {
        extension = "." + outputType;
        if (!takesOutputName(("output" + extension).c_str())) {
            std::fprintf(stderr, "Output type %s: is not written; the types written are %s\n", outputType.c_str(),
                         commandLineExtensions(true).c_str());
            return false;
        }
    }
    if (!makeFolder()) return false;
    output_ = folder_ + "/output" + extension;
    keep(output_);
    // The PPM/PGM twin is published too, since the saver may write the other of the two.
    if (extension == ".ppm" || extension == ".pgm") keep(folder_ + (extension == ".ppm" ? "/output.pgm" : "/output.ppm"));
    options.OutputShown = options.OutputPath;
    // The saver now writes into the private folder, and deliver copies the file out afterwards.
    options.setOutputPath(output_.c_str());
    return true;
}

bool StandardStreams::deliver() const
{
    // The saver may rename a ".ppm" result of a gray image ".pgm": the
    // folder is private, so the result is its one file named "output".
    std::string saved = output_;
    std::error_code error;
    // If listing fails, saved stays output_, and open then reports it when it is missing.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        if (entry.path().stem() == "output") saved = entry.path().string();
    }
    const int file = ::open(saved.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        std::fprintf(stderr, "Result %s cannot be read: %s\n", saved.c_str(), std::strerror(errno));
        return false;
    }
    // Anything already buffered in stdout is flushed first, so it comes before the raw image bytes
    // written to the descriptor.
    std::fflush(stdout);
    std::vector<char> buffer(kChunk);
    bool written = true;
    int failure = 0;
    for (;;) {
        const ssize_t got = read(file, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            written = got == 0;
            failure = errno;
            break;
        }
        if (!writeAll(STDOUT_FILENO, buffer.data(), static_cast<size_t>(got))) {
            written = false;
            failure = errno;
            break;
        }
    }
    close(file);
    if (written) return true;
    // EPIPE means the pipe's reader has gone, and it gets its own message. A failure with errno 0
    // is reported as EIO.
    if (failure == EPIPE)
        std::fputs("Standard output is closed: the image cannot be written\n", stderr);
    else
        std::fprintf(stderr, "Standard output cannot be written: %s\n", std::strerror(failure != 0 ? failure : EIO));
    return false;
}

}  // namespace quor_app
