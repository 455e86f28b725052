/*
 * Turns an SDK status into the one-line message the user sees, and writes that message to stderr
 * when the status is a failure. statusMessage gives only the text. printStatusMessage is what
 * startup calls on the device selection's status, and the run stops when it returns false.
 */
#include "StatusMessage.h"

#include <cstdio>

namespace quor_app {

const char* statusMessage(quorStatus_t status)
{
    switch (status) {
    // QUOR_OK has an empty message, so printing it unconditionally shows nothing;
    // printStatusMessage returns before printing in that case.
    case QUOR_OK: return "";
    case QUOR_INVALID_DEVICE:
    // Both device statuses fall through to one shared message.
    case QUOR_INCOMPATIBLE_DEVICE: return "Incompatible device or no CUDA-capable devices present\n";
    case QUOR_INSUFFICIENT_DEVICE_MEMORY: return "Image file size exceeds GPU memory limits\n";
    case QUOR_INSUFFICIENT_HOST_MEMORY: return "Image file size exceeds RAM limits\n";
    case QUOR_INVALID_HANDLE: return "Invalid handle\n";
    case QUOR_INVALID_VALUE: return "Invalid API enum value\n";
    case QUOR_UNAPPLICABLE_OPERATION: return "This operation cannot be applied for current type of data\n";
    case QUOR_INVALID_SIZE: return "Invalid image dimensions\n";
    case QUOR_UNALIGNED_DATA: return "Buffer base pointers or pitch not properly aligned\n";
    case QUOR_INVALID_TABLE: return "Invalid quantization / Huffman table\n";
    case QUOR_BITSTREAM_CORRUPT: return "Decoding error\n";
    case QUOR_EXECUTION_FAILURE: return "Device execution failure\n";
    case QUOR_INTERNAL_ERROR: return "Internal error\n";
    case QUOR_IO_ERROR: return "Failed to open/access file\n";
    case QUOR_INVALID_FORMAT: return "Invalid file format\n";
    case QUOR_UNSUPPORTED_FORMAT: return "File format is unsupported by the current version\n";
    case QUOR_END_OF_STREAM: return "End of stream\n";
    case QUOR_CHILD_PROCESS_ERROR: return "Error in child process\n";
    case QUOR_TIMEOUT: return "Free buffer item waiting error\n";
    case QUOR_OPEN_FILE_ERROR: return "Open file error\n";
    case QUOR_UNRECOGNIZED_ERROR: return "Unrecognized error\n";
    // The default branch gives a non-null string for any value the switch does not list, so
    // callers can pass the result straight to fprintf.
    default: return "Unknown statement\n";  // QUOR_UNSUPPORTED_SURFACE and QUOR_UNSUPPORTED_DRIVER included
    }
}

bool printStatusMessage(quorStatus_t status)
{
    // Nothing is written for success, so a caller can chain this into an if without a separate
    // status check.
    if (status == QUOR_OK) return true;
    std::fprintf(stderr, "%s", statusMessage(status));
    return false;
}

}  // namespace quor_app
