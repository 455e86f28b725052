// What an image file carries beyond its pixels: the ICC colour profile and the
// Exif block, as the readers take them and the writers put them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quor_io {

// Empty members are absent. The Exif block is the TIFF structure alone (no
// "Exif\0\0" prefix), already made fit for a result: see takeExif.
struct ImageMetadata {
    std::vector<uint8_t> iccProfile;
    std::vector<uint8_t> exif;
};

// No profile in use comes near this; a file claiming more is damaged.
constexpr size_t kMaxIccProfileBytes = size_t{16} << 20;
// Exif blocks are a few kilobytes; one beyond this is damaged.
constexpr size_t kMaxExifBytes = size_t{16} << 20;
// The most a JPEG APP1 segment holds after its "Exif\0\0" prefix.
constexpr size_t kMaxJpegExifBytes = 65533 - 6;
// Profile bytes per JPEG APP2 segment, after "ICC_PROFILE\0" and the two sequence bytes.
constexpr size_t kIccChunkBytes = 65519;

// The profile as a reader found it, kept when within the cap; dropped with a
// one-line notice naming the file type otherwise.
void takeIccProfile(ImageMetadata& metadata, const uint8_t* profile, size_t size, const char* fileType);

// The Exif block as a reader found it (a TIFF structure, either byte order),
// made fit for a result in place: the orientation of the first directory set
// to 1 (the pixels are turned upright when read), the link to the second
// directory (the thumbnail's) cut and the bytes no entry reaches zeroed, the
// thumbnail among them. Nothing moves, so offsets inside a maker note stay
// right. A block with offsets outside it, a directory reached twice, or an
// unknown entry type is dropped with a one-line notice.
void takeExif(ImageMetadata& metadata, const uint8_t* tiff, size_t size, const char* fileType);

// The body of a JPEG APP2 segment when it is a piece of an ICC profile.
struct IccChunk {
    uint32_t sequence = 0;  // 1-based
    uint32_t count = 0;     // pieces of the whole profile
    const uint8_t* data = nullptr;
    size_t size = 0;
};
// The piece an APP2 segment body holds; false when it holds none.
bool iccChunkOf(const uint8_t* body, size_t size, IccChunk& chunk);
// The profile from its pieces in any order; empty, after a notice, when they do
// not make one sequence 1 to count (a piece missing, repeated, or counted differently).
std::vector<uint8_t> joinIccChunks(const std::vector<IccChunk>& chunks);
// The APP2 segment bodies ("ICC_PROFILE\0", sequence, count, data) that carry profile.
std::vector<std::vector<uint8_t>> splitIccProfile(const std::vector<uint8_t>& profile);

}  // namespace quor_io
