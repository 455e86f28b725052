/*
 * Writes a file so that it appears whole or not at all. Bytes go to a temporary sibling made by
 * mkstemp, and commit flushes, closes and renames it onto the target. An object destroyed without
 * committing removes its temporary, so the target keeps its old content.
 */
#include "app/imageio/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace quor_app {

OutputFile::OutputFile(const std::string& path) : path_(path)
{
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    // sizeof includes the terminating zero, so mkstemp gets a terminated name whose XXXXXX it
    // replaces in place.
    name.insert(name.end(), suffix, suffix + sizeof(suffix));  // with the terminating zero
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) return;
    temporaryPath_ = name.data();
    // mkstemp creates the file private; give it the mode a newly created file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, static_cast<mode_t>(0666 & ~mask));
    file_ = fdopen(descriptor, "wb");
    // When fdopen fails, file_ stays null, so write and commit return false and the destructor
    // does nothing.
    if (file_ == nullptr) {
        close(descriptor);
        std::remove(temporaryPath_.c_str());
    }
}

OutputFile::~OutputFile()
{
    if (file_ == nullptr) return;
    std::fclose(file_);
    std::remove(temporaryPath_.c_str());
}

bool OutputFile::write(const void* bytes, size_t count)
{
    if (file_ == nullptr || failed_) return false;
    // failed_ sticks: after one short write, later writes are refused and commit discards the
    // file.
    failed_ = std::fwrite(bytes, 1, count, file_) != count;
    return !failed_;
}

bool OutputFile::commit()
{
    if (file_ == nullptr) return false;
    const bool written = !failed_ && std::fflush(file_) == 0;
    // fclose runs even when the flush failed, so the descriptor is always released before the
    // rename or remove.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (written && closed && std::rename(temporaryPath_.c_str(), path_.c_str()) == 0) return true;
    std::remove(temporaryPath_.c_str());
    return false;
}

}  // namespace quor_app
