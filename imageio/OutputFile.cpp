#include "imageio/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "imageio/FileMessages.h"

namespace quor_io {

namespace {

// Symbolic links are followed to the file they name (as opening the name for
// writing would), so that the link stays and its target receives the image.
// A chain longer than the system allows is left for the rename to refuse.
std::string resolveLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path resolved = path;
    std::error_code error;
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(resolved, error)); ++hop) {
        const fs::path target = fs::read_symlink(resolved, error);
        if (error) break;
        resolved = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return resolved.string();
}

// The mode of the file being replaced, or what a newly created file gets.
mode_t modeFor(const std::string& path)
{
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 0777;
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// The temporary files being written, in a fixed table that a signal handler
// reads without locks: a writer claims a slot, copies the name in and only
// then marks it named; the handler unlinks the named ones.
struct TemporarySlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> named{false};
    char name[PATH_MAX] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free, "the table is read in a signal handler");
// More files written at once than this are still written; only their owner removes them.
constexpr size_t kTemporarySlots = 32;
std::array<TemporarySlot, kTemporarySlots> temporarySlots;
// Files between their creation and their entry in the table. A handler on
// another thread waits for them: their creator holds its signals meanwhile,
// so it goes on and enters them.
std::atomic<int> temporariesBeingEntered{0};
static_assert(std::atomic<int>::is_always_lock_free, "the count is read in a signal handler");

int enterTemporary(const std::string& name)
{
    if (name.size() >= PATH_MAX) return -1;
    for (size_t index = 0; index < temporarySlots.size(); ++index) {
        TemporarySlot& slot = temporarySlots[index];
        bool free = false;
        if (!slot.claimed.compare_exchange_strong(free, true)) continue;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.named.store(true);
        return static_cast<int>(index);
    }
    return -1;
}

void leaveTemporary(int index)
{
    if (index < 0) return;
    TemporarySlot& slot = temporarySlots[static_cast<size_t>(index)];
    slot.named.store(false);
    slot.claimed.store(false);
}

// Holds the calling thread's signals while a temporary file is created and
// entered in the table: a handler that runs on this thread then finds every
// file that exists.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(resolveLinks(path))
{
    struct stat existing {};
    // A name that cannot be examined is left for the creation of the temporary file to refuse.
    if (stat(path_.c_str(), &existing) != 0 || S_ISREG(existing.st_mode))
        openTemporary();
    else if (S_ISFIFO(existing.st_mode) || S_ISCHR(existing.st_mode) || S_ISBLK(existing.st_mode))
        openDirect();
    else
        fileMessage("Output %s is neither a regular file, a FIFO nor a device: it is not replaced\n", path.c_str());
}

OutputFile::~OutputFile()
{
    if (file_ == nullptr) return;
    std::fclose(file_);
    if (!temporaryPath_.empty()) discardTemporary();
}

void OutputFile::openTemporary()
{
    // A short hidden name in the destination's folder: the rename stays within
    // one file system, and the name fits wherever the final name fits.
    const size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    std::string name = folder + ".quorXXXXXX";
    int descriptor = -1;
    {
        const SignalsHeld held;
        ++temporariesBeingEntered;
        descriptor = mkostemp(name.data(), O_CLOEXEC);
        if (descriptor >= 0) slot_ = enterTemporary(name);
        --temporariesBeingEntered;
        if (descriptor < 0) return;
    }
    temporaryPath_ = name;
    fchmod(descriptor, modeFor(path_));
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        close(descriptor);
        discardTemporary();
    }
}

void OutputFile::openDirect()
{
    const int descriptor = open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return;
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) close(descriptor);
}

void OutputFile::discardTemporary()
{
    std::remove(temporaryPath_.c_str());
    leaveTemporary(slot_);
    slot_ = -1;
}

bool OutputFile::write(const void* bytes, size_t count)
{
    if (file_ == nullptr || failed_) return false;
    if (count == 0) return true;  // an empty block (no metadata) may come without an address
    failed_ = std::fwrite(bytes, 1, count, file_) != count;
    return !failed_;
}

bool OutputFile::commit()
{
    if (file_ == nullptr) return false;
    const bool written = !failed_ && std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (temporaryPath_.empty()) return written && closed;
    if (written && closed && std::rename(temporaryPath_.c_str(), path_.c_str()) == 0) {
        leaveTemporary(slot_);
        slot_ = -1;
        return true;
    }
    discardTemporary();
    return false;
}

void removeTemporaryFiles() noexcept
{
    while (temporariesBeingEntered.load() != 0) {
    }
    for (TemporarySlot& slot : temporarySlots)
        if (slot.named.load()) unlink(slot.name);
}

}  // namespace quor_io
