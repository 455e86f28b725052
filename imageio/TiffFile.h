// TIFF files: input of one image with interleaved 8- or 16-bit samples in
// strips or tiles, through libtiff; output in a single uncompressed strip,
// written by our own little-endian writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imageio/ImageFile.h"
#include "imageio/ImageRows.h"

namespace quor_io {

// Fills image with the samples as libtiff delivers them; gray with 0 as white
// is inverted to gray with 0 as black, 8-bit palette indices become their RGB8
// colours, JPEG-compressed YCbCr comes out of the codec as RGB. Signed or
// floating-point samples and the other photometric interpretations are
// refused with a message that names them. Every failure is QUOR_IO_ERROR.
quorStatus_t loadTiff(const std::string& path, LoadedPixels& image);
// loadTiff by rows (see ImageRows.h): strip by strip; a tiled file is read whole.
quorStatus_t openTiffRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader);

// Writes the header, the unpadded rows and an eight-entry directory; gray is
// tagged MinIsBlack, colour RGB.
quorStatus_t saveTiff(const std::string& path, const PixelsToSave& image);
// saveTiff by rows (see ImageRows.h).
quorStatus_t openTiffWriter(const std::string& path, const PixelsToSave& image, std::unique_ptr<RowWriter>& writer);

}  // namespace quor_io
