#include "imageio/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <cstdio>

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

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(resolveLinks(path))
{
    // A short hidden name in the destination's folder: the rename stays within
    // one file system, and the name fits wherever the final name fits.
    const size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    std::string name = folder + ".quorXXXXXX";
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) return;
    temporaryPath_ = name;
    fchmod(descriptor, modeFor(path_));
    file_ = fdopen(descriptor, "wb");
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
    failed_ = std::fwrite(bytes, 1, count, file_) != count;
    return !failed_;
}

bool OutputFile::commit()
{
    if (file_ == nullptr) return false;
    const bool written = !failed_ && std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (written && closed && std::rename(temporaryPath_.c_str(), path_.c_str()) == 0) return true;
    std::remove(temporaryPath_.c_str());
    return false;
}

}  // namespace quor_io
