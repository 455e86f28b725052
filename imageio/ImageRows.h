// Image files read and written a band of rows at a time, top row first, for
// the file types whose libraries can: a program can then decode, resize and
// encode one image at once, holding a few bands instead of the image. A
// whole read or write of those types is the same row reader or writer run
// over every row at once, so that both give the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imageio/ImageFile.h"

namespace quor_io {

// The rows of an opened file, delivered in order.
class RowReader {
public:
    virtual ~RowReader() = default;

    // False when the rows can only be read all at once: an interlaced file,
    // or one that is turned upright after it is decoded.
    virtual bool streams() const { return true; }
    // Reads the next count rows into rows, pitch bytes apart (at least the
    // pitch the open announced), each row's padding cleared. The statuses
    // and messages of an ImageReader.
    virtual quorStatus_t read(uint8_t* rows, uint32_t pitch, uint32_t count) = 0;
    // After the last row: reads what follows the pixels (metadata stored
    // after them, the end that tells a complete file) into image.
    virtual quorStatus_t finish(LoadedPixels&) { return QUOR_OK; }
};

// Opens path and reads its header into image: everything an ImageReader
// delivers but the pixels, with the limits checked before anything is
// allocated; reader then delivers the rows. The statuses and messages of an
// ImageReader.
using RowReaderOpen = quorStatus_t (*)(const std::string& path, LoadedPixels& image,
                                       std::unique_ptr<RowReader>& reader);

// A RowReaderOpen for a reader type whose open(path, image) reads the header.
template <class Rows>
quorStatus_t openRowReader(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader)
{
    auto rows = std::make_unique<Rows>();
    if (const quorStatus_t s = rows->open(path, image); s != QUOR_OK) return s;
    reader = std::move(rows);
    return QUOR_OK;
}

// Reads every row of an opened reader into a buffer of its own and finishes
// the file: image then holds the pixels as its ImageReader delivers them.
quorStatus_t readRemainingRows(RowReader& reader, LoadedPixels& image);

// The ImageReader of a type with a row reader: open, then every row at once.
quorStatus_t readAllRows(RowReaderOpen open, const std::string& path, LoadedPixels& image);

// The rows of a file being written, taken in order. Destroyed before commit,
// it leaves no file (see OutputFile).
class RowWriter {
public:
    virtual ~RowWriter() = default;

    // Writes the next count rows of the image the open described, pitch bytes
    // apart; false when the file cannot be written.
    virtual bool write(const uint8_t* rows, uint32_t pitch, uint32_t count) = 0;
    // After the last row: completes the file and puts it in place; false
    // when that fails (no file is left then).
    virtual bool commit() = 0;
};

// Opens path for an image of image's size and samples (its data is not read)
// and writes what comes before the pixels; writer then takes the rows. The
// statuses of an ImageWriter.
using RowWriterOpen = quorStatus_t (*)(const std::string& path, const PixelsToSave& image,
                                       std::unique_ptr<RowWriter>& writer);

// The ImageWriter of a type with a row writer: open, every row at once, commit.
quorStatus_t writeAllRows(RowWriterOpen open, const std::string& path, const PixelsToSave& image);

}  // namespace quor_io
