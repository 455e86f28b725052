/*
 * Checks the metadata a reader found and makes it ready for a result, and moves ICC profiles
 * between whole form and JPEG APP2 pieces. takeExif hands the TIFF block to ExifPatch. Its
 * checkDirectory walks the directories recursively, marking the bytes each one reaches and noting
 * where the orientation value sits. Only if every check passes does run copy the block, set the
 * orientation, cut the next-directory link, and zero and trim the bytes nothing reached.
 * joinIccChunks puts the pieces that iccChunkOf parses back in order, and splitIccProfile builds
 * the pieces for writing.
 */
#include "imageio/ImageMetadata.h"

#include <algorithm>
#include <iterator>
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
// With 12 bytes per entry, a directory at this cap spans 2 + 12000 + 4 bytes.
constexpr uint32_t kMaxEntries = 1000;

// Bytes of one value of each TIFF field type (1 to 13); 0 for an unknown type.
uint32_t typeBytes(uint16_t type)
{
    // Indexed by type number; type 13, a directory offset, takes 4 bytes like a LONG.
    constexpr uint32_t kBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < std::size(kBytes) ? kBytes[type] : 0;
}

// Checks the directories reachable from the first one and makes the block
// fit for a result where it stands: the orientation set to 1, the link to the
// second directory (the thumbnail's) cut, every byte no entry reaches zeroed
// and the block ended after the last byte one does. Nothing moves, so the
// offsets inside values (a maker note's own directories) stay right.
class ExifPatch {
public:
    ExifPatch(const uint8_t* tiff, size_t size) : in_(tiff), size_(size), reached_(size, false) {}

    bool run()
    {
        if (size_ < 8) return false;
        little_ = in_[0] == 'I' && in_[1] == 'I';
        if (!little_ && !(in_[0] == 'M' && in_[1] == 'M')) return false;
        if (read16(2) != 42) return false;
        // The 8-byte header (byte order, 42, first offset) is always kept.
        reach(0, 8);
        const uint32_t first = read32(4);
        if (!checkDirectory(first, 0)) return false;

        // out_ is filled only after every check passed, so a failed run leaves block() empty.
        out_.assign(in_, in_ + size_);
        for (const uint64_t at : orientations_) put16(at, 1);
        // The next-directory link follows the count and the entries: a directory at 8 with 5
        // entries has it at 8 + 2 + 60 = 70. checkDirectory never follows this link, so the
        // thumbnail directory stays unreached and is zeroed below.
        put32(first + 2 + 12 * uint64_t{read16(first)}, 0);
        for (size_t i = 0; i < size_; ++i)
            if (!reached_[i]) out_[i] = 0;
        const auto last = std::find(reached_.rbegin(), reached_.rend(), true);
        // The last reached byte sets the size: if it is index 99, the block keeps 100 bytes. The
        // header guarantees at least 8.
        out_.resize(static_cast<size_t>(reached_.rend() - last));
        return true;
    }

    std::vector<uint8_t>& block() { return out_; }

private:
    uint32_t read16(uint64_t at) const
    {
        // No bounds check here; callers test offsets against size_ first.
        return little_ ? uint32_t{in_[at]} | uint32_t{in_[at + 1]} << 8 : uint32_t{in_[at]} << 8 | in_[at + 1];
    }
    uint32_t read32(uint64_t at) const
    {
        return little_ ? read16(at) | read16(at + 2) << 16 : read16(at) << 16 | read16(at + 2);
    }
    void put16(uint64_t at, uint32_t value)
    {
        // Writes out_, so it must only run after out_ is assigned.
        out_[at + (little_ ? 0 : 1)] = static_cast<uint8_t>(value);
        out_[at + (little_ ? 1 : 0)] = static_cast<uint8_t>(value >> 8);
    }
    void put32(uint64_t at, uint32_t value)
    {
        put16(at + (little_ ? 0 : 2), value & 0xFFFF);
        put16(at + (little_ ? 2 : 0), value >> 16);
    }
    // Marks bytes an entry or a directory takes (within the block: checked by the callers).
    void reach(uint64_t from, uint64_t count)
    {
        std::fill_n(reached_.begin() + static_cast<std::ptrdiff_t>(from), count, true);
    }

    bool checkDirectory(uint64_t offset, int depth)
    {
        // A directory named twice would be walked without end.
        if (depth > kMaxDepth || offset + 2 > size_ || !visited_.insert(offset).second) return false;
        const uint32_t entries = read16(offset);
        // The whole directory, with its 4-byte link, must fit before any entry is read.
        if (entries > kMaxEntries || offset + 2 + 12 * uint64_t{entries} + 4 > size_) return false;
        reach(offset, 2 + 12 * uint64_t{entries} + 4);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint64_t entry = offset + 2 + 12 * uint64_t{i};
            const uint32_t tag = read16(entry);
            const auto type = static_cast<uint16_t>(read16(entry + 2));
            const uint32_t count = read32(entry + 4);
            // 64-bit, so a count near 2^32 times 8 bytes cannot overflow.
            const uint64_t bytes = uint64_t{count} * typeBytes(type);
            if (typeBytes(type) == 0 || bytes > size_) return false;
            const bool pointer = std::find(std::begin(kDirectoryTags), std::end(kDirectoryTags), tag) !=
                                 std::end(kDirectoryTags);
            // A pointer entry's value lies inside the directory; its target is reached by the
            // recursive walk one level deeper.
            if (pointer && (type == kTypeLong || type == kTypeIfd) && count == 1) {
                if (!checkDirectory(read32(entry + 8), depth + 1)) return false;
            } else if (depth == 0 && tag == kOrientationTag && type == kTypeShort && count == 1) {
                // Only the first directory's orientation is recorded, by the offset of its value
                // field.
                orientations_.push_back(entry + 8);
            } else if (bytes > 4) {
                // Values of more than 4 bytes live at an offset, for example 3 RATIONALs take 24
                // bytes there. Smaller ones sit inside the entry, which is already reached.
                const uint64_t from = read32(entry + 8);
                if (from + bytes > size_) return false;
                reach(from, bytes);
            }
        }
        return true;
    }

    const uint8_t* in_;
    size_t size_;
    bool little_ = true;
    std::vector<bool> reached_;
    std::vector<uint64_t> orientations_;
    std::vector<uint8_t> out_;
    std::set<uint64_t> visited_;
};

const uint8_t kIccSignature[] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};

}  // namespace

void takeIccProfile(ImageMetadata& metadata, const uint8_t* profile, size_t size, const char* fileType)
{
    // Cleared first, so a dropped profile leaves none.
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
    // A block over the cap is never walked and goes straight to the notice.
    if (size <= kMaxExifBytes) {
        ExifPatch patch(tiff, size);
        if (patch.run()) {
            metadata.exif = std::move(patch.block());
            return;
        }
    }
    fileMessage("%s Exif block is damaged: dropped\n", fileType);
}

bool iccChunkOf(const uint8_t* body, size_t size, IccChunk& chunk)
{
    // 12 signature bytes, the terminating zero among them, then the sequence and count bytes: 14
    // in all.
    constexpr size_t kHeader = sizeof(kIccSignature) + 2;
    if (size < kHeader || !std::equal(std::begin(kIccSignature), std::end(kIccSignature), body)) return false;
    // data points into body, so the chunk is valid only while body lives.
    chunk = {body[sizeof(kIccSignature)], body[sizeof(kIccSignature) + 1], body + kHeader, size - kHeader};
    return true;
}

std::vector<uint8_t> joinIccChunks(const std::vector<IccChunk>& chunks)
{
    std::vector<uint8_t> profile;
    if (chunks.empty()) return profile;
    // The first piece's count is the one every other piece must match.
    const uint32_t count = chunks.front().count;
    std::vector<const IccChunk*> inOrder(count, nullptr);
    for (const IccChunk& chunk : chunks) {
        const bool fits = chunk.count == count && chunk.sequence >= 1 && chunk.sequence <= count;
        // A sequence of 0, one above count, or one seen before is refused; with a count of 0,
        // every piece fails.
        if (!fits || inOrder[chunk.sequence - 1] != nullptr) {
            fileMessage("JPEG colour profile pieces do not make one sequence: dropped\n");
            return profile;
        }
        inOrder[chunk.sequence - 1] = &chunk;
    }
    // Every slot filled is unique, so equal sizes mean none is empty. With a count of 3 and pieces
    // 1 and 3 only, 2 ≠ 3 and the profile is dropped.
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
    // Rounds up: 100000 bytes give 2 pieces; an empty profile gives none.
    const size_t count = (profile.size() + kIccChunkBytes - 1) / kIccChunkBytes;
    // An empty result means no profile is written.
    if (count > 255) return bodies;  // the sequence bytes count no further
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> body(std::begin(kIccSignature), std::end(kIccSignature));
        body.push_back(static_cast<uint8_t>(i + 1));
        body.push_back(static_cast<uint8_t>(count));
        const size_t from = i * kIccChunkBytes;
        // The last piece takes whatever is left.
        const size_t to = std::min(profile.size(), from + kIccChunkBytes);
        body.insert(body.end(), profile.begin() + static_cast<std::ptrdiff_t>(from),
                    profile.begin() + static_cast<std::ptrdiff_t>(to));
        bodies.push_back(std::move(body));
    }
    return bodies;
}

}  // namespace quor_io
