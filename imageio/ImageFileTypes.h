// The image file types the program reads and writes: their extensions, reader,
// writer and what each writer takes. Loading and saving both dispatch here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "imageio/ImageFile.h"
#include "imageio/ImageRows.h"

namespace quor_io {

struct ImageFileType {
    const char* extensions[4];   // lower case, unused entries null
    ImageReader read;            // null: never read
    ImageWriter write;           // null: never written
    bool writesTwoByteSamples;   // otherwise results of more than 8 bits are refused with twoByteRefusal
    const char* twoByteRefusal;
    bool writesMaxValue;         // the file records the sample range (PNM maxval); otherwise samples are
                                 // scaled to the full range of the file's sample size
    bool writesBlueFirst;        // colour pixels go to the writer blue, green, red
    bool holdsAlpha;             // the writer takes alpha; otherwise images with it are flattened
    bool commandLineName;        // the program takes these extensions in its -i and -o names
    // First bytes of files this reader takes, '?' for any byte; none: chosen by extension only.
    std::string_view signatures[5];
    RowReaderOpen openRows = nullptr;    // null: read whole only
    RowWriterOpen openWriter = nullptr;  // null: written whole only
};

// Every type of the table, in its order.
std::vector<const ImageFileType*> imageFileTypes();

// Bytes of a file's head that the signatures are matched against (at least the longest).
constexpr size_t kLongestSignature = 16;

// True when the extension of name (from its last '.', lower-cased) is exactly
// pattern; a name without '.' is compared from its first character.
bool hasExtension(const char* name, const char* pattern);

// The type whose extension the name ends in (from its last '.', any letter
// case); null for every other name.
const ImageFileType* imageFileTypeOf(const char* name);

// The first type whose signature the head of a file (its first bytes, at most
// kLongestSignature) starts with; null when none does.
const ImageFileType* imageFileTypeOfHead(std::string_view head);

}  // namespace quor_io
