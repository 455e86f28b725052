#include "imageio/HeifCanvas.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace quor_io {

namespace {

// A meta box beyond this is left to libheif: it holds item information, not
// image data, and a few kilobytes serve even a grid of thousands of tiles.
constexpr uint64_t kMaxMetaBytes = 16u << 20;

// The bytes of a grid's or an overlay's item data that hold its canvas size.
constexpr size_t kCanvasBytes = 18;

constexpr uint32_t fourcc(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint8_t(name[3]);
}

// Big-endian fields over a range of bytes; a read past its end gives 0 and
// leaves the cursor failed.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

    uint64_t read(size_t bytes)
    {
        if (bytes > 8 || bytes > left()) {
            ok_ = false;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value = value << 8 | *at_++;
        return value;
    }
    void skip(size_t bytes) { at_ += std::min(bytes, left()); }
    // The version of a full box; its flags are skipped.
    uint32_t version()
    {
        const auto value = static_cast<uint32_t>(read(1));
        read(3);
        return value;
    }
    size_t left() const { return static_cast<size_t>(end_ - at_); }
    const uint8_t* here() const { return at_; }
    bool ok() const { return ok_; }

private:
    const uint8_t* at_;
    const uint8_t* end_;
    bool ok_ = true;
};

// Calls visit(type, payload) for each box in the range, in order; false when
// a box's size runs past the range.
template <class Visit>
bool forEachBox(Cursor range, Visit&& visit)
{
    while (range.left() > 0) {
        uint64_t size = range.read(4);
        const auto type = static_cast<uint32_t>(range.read(4));
        uint64_t header = 8;
        if (size == 1) {
            size = range.read(8);
            header = 16;
        } else if (size == 0) {
            size = header + range.left();
        }
        if (!range.ok() || size < header || size - header > range.left()) return false;
        const auto payload = static_cast<size_t>(size - header);
        visit(type, Cursor(range.here(), payload));
        range.skip(payload);
    }
    return true;
}

// Where an item's data lies: in the file, or in the meta box's idat.
struct ItemLocation {
    bool found = false;
    uint32_t method = 0;  // 0: file offsets, 1: offsets into idat
    std::vector<std::pair<uint64_t, uint64_t>> extents;  // offset, length (0: to the end)
};

ItemLocation locate(Cursor iloc, uint32_t item)
{
    ItemLocation location;
    const uint32_t version = iloc.version();
    const auto sizes = static_cast<uint32_t>(iloc.read(1));
    const auto more = static_cast<uint32_t>(iloc.read(1));
    const size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
    const size_t indexSize = version == 1 || version == 2 ? more & 15 : 0;
    const size_t idSize = version < 2 ? 2 : 4;
    const size_t extentBytes = indexSize + offsetSize + lengthSize;
    const uint64_t items = iloc.read(idSize);
    for (uint64_t i = 0; i < items && iloc.ok(); ++i) {
        const uint64_t id = iloc.read(idSize);
        const uint32_t method = version == 1 || version == 2 ? static_cast<uint32_t>(iloc.read(2) & 15) : 0;
        iloc.read(2);  // data reference index
        const uint64_t base = iloc.read(baseSize);
        const uint64_t extents = iloc.read(2);
        if (id != item) {
            if (extents * extentBytes > iloc.left()) return {};
            iloc.skip(extents * extentBytes);
            continue;
        }
        // Extents of a byte or more each: the canvas size lies within the first few.
        for (uint64_t e = 0; e < std::min<uint64_t>(extents, kCanvasBytes); ++e) {
            iloc.read(indexSize);
            const uint64_t offset = iloc.read(offsetSize), length = iloc.read(lengthSize);
            location.extents.emplace_back(base + offset, length);
        }
        if (!iloc.ok()) return {};
        location.found = true;
        location.method = method;
        return location;
    }
    return {};
}

// The first bytes of the item's data (up to kCanvasBytes), gathered over its extents.
std::vector<uint8_t> itemHead(const ItemLocation& location, std::ifstream& file, uint64_t fileSize, Cursor idat)
{
    std::vector<uint8_t> head;
    for (const auto& [offset, length] : location.extents) {
        if (head.size() == kCanvasBytes) break;
        const uint64_t available = location.method == 0 ? fileSize : idat.left();
        if (offset >= available) break;
        const uint64_t extent = length == 0 ? available - offset : std::min(length, available - offset);
        const auto count = static_cast<size_t>(std::min<uint64_t>(extent, kCanvasBytes - head.size()));
        const size_t at = head.size();
        head.resize(at + count);
        if (location.method == 0) {
            file.seekg(static_cast<std::streamoff>(offset));
            if (!file.read(reinterpret_cast<char*>(head.data() + at), static_cast<std::streamsize>(count))) {
                head.resize(at);
                break;
            }
        } else {
            std::copy_n(idat.here() + offset, count, head.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (extent < length) break;  // cut short by the end of its container
    }
    return head;
}

// A grid's data: version, flags, rows - 1, columns - 1, then the size; an
// overlay's: version, flags, four 16-bit fill values, then the size. Bit 0 of
// the flags makes the size's fields 32-bit instead of 16-bit.
bool readCanvasSize(const std::vector<uint8_t>& head, uint32_t type, HeifCanvas& canvas)
{
    Cursor data(head.data(), head.size());
    data.read(1);
    const bool wide = (data.read(1) & 1) != 0;
    data.skip(type == fourcc("grid") ? 2 : 8);
    canvas.width = static_cast<uint32_t>(data.read(wide ? 4 : 2));
    canvas.height = static_cast<uint32_t>(data.read(wide ? 4 : 2));
    return data.ok();
}

}  // namespace

HeifCanvas primaryCanvas(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff end = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (end < 0) return {};
    const auto fileSize = static_cast<uint64_t>(end);

    // The top-level boxes up to the meta box, which is read whole.
    std::vector<uint8_t> meta;
    for (uint64_t at = 0; at + 8 <= fileSize && meta.empty();) {
        uint8_t header[16];
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(reinterpret_cast<char*>(header), 8)) return {};
        Cursor fields(header, 8);
        uint64_t size = fields.read(4), headerSize = 8;
        const auto type = static_cast<uint32_t>(fields.read(4));
        if (size == 1) {
            if (!file.read(reinterpret_cast<char*>(header + 8), 8)) return {};
            size = Cursor(header + 8, 8).read(8);
            headerSize = 16;
        } else if (size == 0) {
            size = fileSize - at;
        }
        if (size < headerSize || size > fileSize - at) return {};
        if (type == fourcc("meta")) {
            if (size - headerSize > kMaxMetaBytes) return {};
            meta.resize(static_cast<size_t>(size - headerSize));
            if (meta.empty() || !file.read(reinterpret_cast<char*>(meta.data()), static_cast<std::streamsize>(meta.size())))
                return {};
        }
        at += size;
    }
    if (meta.empty()) return {};

    Cursor metaBoxes(meta.data(), meta.size());
    metaBoxes.version();
    uint64_t primary = 0;
    bool hasPrimary = false;
    forEachBox(metaBoxes, [&](uint32_t type, Cursor box) {
        if (type != fourcc("pitm")) return;
        primary = box.read(box.version() == 0 ? 2 : 4);
        hasPrimary = box.ok();
    });
    if (!hasPrimary) return {};

    uint32_t primaryType = 0;
    ItemLocation location;
    Cursor idat(nullptr, 0);
    forEachBox(metaBoxes, [&](uint32_t type, Cursor box) {
        if (type == fourcc("iinf")) {
            box.skip(box.version() == 0 ? 2 : 4);  // the entry count
            forEachBox(box, [&](uint32_t entryType, Cursor entry) {
                if (entryType != fourcc("infe")) return;
                const uint32_t version = entry.version();
                if (version < 2) return;  // no item type before version 2
                const uint64_t id = entry.read(version == 2 ? 2 : 4);
                entry.read(2);  // protection index
                const auto itemType = static_cast<uint32_t>(entry.read(4));
                if (entry.ok() && id == primary) primaryType = itemType;
            });
        } else if (type == fourcc("iloc")) {
            location = locate(box, static_cast<uint32_t>(primary));
        } else if (type == fourcc("idat")) {
            idat = box;
        }
    });
    if (primaryType != fourcc("grid") && primaryType != fourcc("iovl")) return {};

    HeifCanvas canvas;
    canvas.derived = true;
    canvas.readable = location.found && (location.method == 0 || location.method == 1) &&
                      readCanvasSize(itemHead(location, file, fileSize, idat), primaryType, canvas);
    return canvas;
}

}  // namespace quor_io
