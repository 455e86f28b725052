/*
 * Runs a row reader or writer over the whole image in one call. readAllRows opens the file and
 * hands the reader to readRemainingRows, which reads every row into a fresh buffer and then calls
 * finish. writeAllRows opens, writes all rows, then commits.
 */
#include "imageio/ImageRows.h"

namespace quor_io {

quorStatus_t readRemainingRows(RowReader& reader, LoadedPixels& image)
{
    ImageBuffer pixels = allocateImage(image.pitch, image.height);
    if (const quorStatus_t s = reader.read(pixels.get(), image.pitch, image.height); s != QUOR_OK) return s;
    if (const quorStatus_t s = reader.finish(image); s != QUOR_OK) return s;
    // The pixels reach image only after finish succeeds, so a failure leaves image.data as it was.
    image.data = std::move(pixels);
    return QUOR_OK;
}

quorStatus_t readAllRows(RowReaderOpen open, const std::string& path, LoadedPixels& image)
{
    std::unique_ptr<RowReader> reader;
    if (const quorStatus_t s = open(path, image, reader); s != QUOR_OK) return s;
    return readRemainingRows(*reader, image);
}

quorStatus_t writeAllRows(RowWriterOpen open, const std::string& path, const PixelsToSave& image)
{
    std::unique_ptr<RowWriter> writer;
    if (const quorStatus_t s = open(path, image, writer); s != QUOR_OK) return s;
    // A failed write skips commit.
    return writer->write(image.data, image.pitch, image.height) && writer->commit() ? QUOR_OK : QUOR_IO_ERROR;
}

}  // namespace quor_io
