#include "imageio/ImageMetadata.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

#include "imageio/FileMessages.h"

namespace quor_io {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeIfd = 13;
// Entries that point at a further directory: Exif, GPS and interoperability.
constexpr uint16_t kDirectoryTags[] = {0x8769, 0x8825, 0xA005};
// Deeper than Exif's own nesting (first directory, Exif, interoperability) is damage.
constexpr int kMaxDepth = 3;
constexpr uint32_t kMaxEntries = 1000;

// Bytes of one value of each TIFF field type (1 to 13); 0 for an unknown type.
uint32_t typeBytes(uint16_t type)
{
    constexpr uint32_t kBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(kBytes) ? kBytes[type] : 0;
}

// Copies the directories reachable from the first one into a new block of the
// same byte order, each entry's data after the directory that names it.
class ExifRebuild {
public:
    ExifRebuild(const uint8_t* tiff, size_t size) : in_(tiff), size_(size) {}

    bool run()
    {
        if (size_ < 8) return false;
        little_ = in_[0] == 'I' && in_[1] == 'I';
        if (!little_ && !(in_[0] == 'M' && in_[1] == 'M')) return false;
        if (read16(2) != 42) return false;
        out_.assign(in_, in_ + 8);
        uint32_t first = 0;
        if (!copyDirectory(read32(4), 0, first)) return false;
        put32(4, first);
        return true;
    }

    std::vector<uint8_t>& block() { return out_; }

private:
    uint32_t read16(uint64_t at) const
    {
        return little_ ? uint32_t{in_[at]} | uint32_t{in_[at + 1]} << 8 : uint32_t{in_[at]} << 8 | in_[at + 1];
    }
    uint32_t read32(uint64_t at) const
    {
        return little_ ? read16(at) | read16(at + 2) << 16 : read16(at) << 16 | read16(at + 2);
    }
    void put16(size_t at, uint32_t value)
    {
        out_[at + (little_ ? 0 : 1)] = static_cast<uint8_t>(value);
        out_[at + (little_ ? 1 : 0)] = static_cast<uint8_t>(value >> 8);
    }
    void put32(size_t at, uint32_t value)
    {
        put16(at + (little_ ? 0 : 2), value & 0xFFFF);
        put16(at + (little_ ? 2 : 0), value >> 16);
    }
    // Appends bytes at a word boundary, as TIFF wants offsets; their offset.
    // Entries that all name the same large value must not multiply it: the
    // copy may not outgrow twice the source.
    std::optional<uint32_t> append(const uint8_t* bytes, size_t count)
    {
        if (out_.size() + count > 2 * size_ + 64) return std::nullopt;
        if (out_.size() % 2 != 0) out_.push_back(0);
        const auto at = static_cast<uint32_t>(out_.size());
        out_.insert(out_.end(), bytes, bytes + count);
        return at;
    }

    bool copyDirectory(uint64_t offset, int depth, uint32_t& copied)
    {
        // A directory named twice would be copied without end.
        if (depth > kMaxDepth || offset + 2 > size_ || !visited_.insert(offset).second) return false;
        const uint32_t entries = read16(offset);
        if (entries > kMaxEntries || offset + 2 + 12 * uint64_t{entries} + 4 > size_) return false;
        if (out_.size() % 2 != 0) out_.push_back(0);
        const size_t at = out_.size();
        // The entries as they stand, then each one's value fixed; the next-directory offset stays 0.
        out_.insert(out_.end(), in_ + offset, in_ + offset + 2 + 12 * uint64_t{entries});
        out_.insert(out_.end(), 4, 0);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint64_t source = offset + 2 + 12 * uint64_t{i};
            const size_t entry = at + 2 + 12 * size_t{i};
            const uint32_t tag = read16(source);
            const auto type = static_cast<uint16_t>(read16(source + 2));
            const uint32_t count = read32(source + 4);
            const uint64_t bytes = uint64_t{count} * typeBytes(type);
            if (typeBytes(type) == 0 || bytes > size_) return false;
            const bool pointer = std::find(std::begin(kDirectoryTags), std::end(kDirectoryTags), tag) !=
                                 std::end(kDirectoryTags);
            if (pointer && (type == kTypeLong || type == kTypeIfd) && count == 1) {
                uint32_t child = 0;
                if (!copyDirectory(read32(source + 8), depth + 1, child)) return false;
                put32(entry + 8, child);
            } else if (depth == 0 && tag == kOrientationTag && type == kTypeShort && count == 1) {
                put16(entry + 8, 1);
            } else if (bytes > 4) {
                const uint64_t from = read32(source + 8);
                if (from + bytes > size_) return false;
                const std::optional<uint32_t> copy = append(in_ + from, static_cast<size_t>(bytes));
                if (!copy) return false;
                put32(entry + 8, *copy);
            }
        }
        copied = static_cast<uint32_t>(at);
        return true;
    }

    const uint8_t* in_;
    size_t size_;
    bool little_ = true;
    std::vector<uint8_t> out_;
    std::set<uint64_t> visited_;
};

const uint8_t kIccSignature[] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};

}  // namespace

void takeIccProfile(ImageMetadata& metadata, const uint8_t* profile, size_t size, const char* fileType)
{
    metadata.iccProfile.clear();
    if (size == 0) return;
    // Every profile starts with a 128-byte header.
    if (size < 128 || size > kMaxIccProfileBytes) {
        fileMessage("%s colour profile of %zu bytes is damaged or too large: dropped\n", fileType, size);
        return;
    }
    metadata.iccProfile.assign(profile, profile + size);
}

void takeExif(ImageMetadata& metadata, const uint8_t* tiff, size_t size, const char* fileType)
{
    metadata.exif.clear();
    ExifRebuild rebuild(tiff, size);
    if (size > kMaxExifBytes || !rebuild.run()) {
        fileMessage("%s Exif block is damaged: dropped\n", fileType);
        return;
    }
    metadata.exif = std::move(rebuild.block());
}

bool iccChunkOf(const uint8_t* body, size_t size, IccChunk& chunk)
{
    constexpr size_t kHeader = sizeof(kIccSignature) + 2;
    if (size < kHeader || !std::equal(std::begin(kIccSignature), std::end(kIccSignature), body)) return false;
    chunk = {body[sizeof(kIccSignature)], body[sizeof(kIccSignature) + 1], body + kHeader, size - kHeader};
    return true;
}

std::vector<uint8_t> joinIccChunks(const std::vector<IccChunk>& chunks)
{
    std::vector<uint8_t> profile;
    if (chunks.empty()) return profile;
    const uint32_t count = chunks.front().count;
    std::vector<const IccChunk*> inOrder(count, nullptr);
    for (const IccChunk& chunk : chunks) {
        const bool fits = chunk.count == count && chunk.sequence >= 1 && chunk.sequence <= count;
        if (!fits || inOrder[chunk.sequence - 1] != nullptr) {
            fileMessage("JPEG colour profile pieces do not make one sequence: dropped\n");
            return profile;
        }
        inOrder[chunk.sequence - 1] = &chunk;
    }
    if (count != chunks.size()) {
        fileMessage("JPEG colour profile pieces do not make one sequence: dropped\n");
        return profile;
    }
    for (const IccChunk* chunk : inOrder) profile.insert(profile.end(), chunk->data, chunk->data + chunk->size);
    return profile;
}

std::vector<std::vector<uint8_t>> splitIccProfile(const std::vector<uint8_t>& profile)
{
    std::vector<std::vector<uint8_t>> bodies;
    const size_t count = (profile.size() + kIccChunkBytes - 1) / kIccChunkBytes;
    if (count > 255) return bodies;  // the sequence bytes count no further
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> body(std::begin(kIccSignature), std::end(kIccSignature));
        body.push_back(static_cast<uint8_t>(i + 1));
        body.push_back(static_cast<uint8_t>(count));
        const size_t from = i * kIccChunkBytes;
        const size_t to = std::min(profile.size(), from + kIccChunkBytes);
        body.insert(body.end(), profile.begin() + static_cast<std::ptrdiff_t>(from),
                    profile.begin() + static_cast<std::ptrdiff_t>(to));
        bodies.push_back(std::move(body));
    }
    return bodies;
}

}  // namespace quor_io
