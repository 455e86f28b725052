#include "core/StatusNames.h"

namespace quor {

const char* statusTraceName(int status)
{
    switch (status) {
    case QUOR_OK: return "QUOR_OK";
    case QUOR_INVALID_DEVICE: return "QUOR_INVALID_DEVICE";
    case QUOR_INCOMPATIBLE_DEVICE: return "QUOR_INCOMPATIBLE_DEVICE";
    case QUOR_INSUFFICIENT_DEVICE_MEMORY: return "QUOR_INSUFFICIENT_DEVICE_MEMORY";
    case QUOR_INSUFFICIENT_HOST_MEMORY: return "QUOR_INSUFFICIENT_HOST_MEMORY";
    case QUOR_INVALID_HANDLE: return "QUOR_INVALID_HANDLE";
    case QUOR_INVALID_VALUE: return "QUOR_INVALID_VALUE";
    case QUOR_UNAPPLICABLE_OPERATION: return "QUOR_UNAPPLICABLE_OPERATION";
    case QUOR_INVALID_SIZE: return "QUOR_INVALID_SIZE";
    case QUOR_UNALIGNED_DATA: return "QUOR_UNALIGNED_DATA";
    case QUOR_INVALID_TABLE: return "QUOR_INVALID_TABLE";
    case QUOR_BITSTREAM_CORRUPT: return "QUOR_BITSTREAM_CORRUPT";
    case QUOR_EXECUTION_FAILURE: return "QUOR_EXECUTION_FAILURE";
    case QUOR_INTERNAL_ERROR: return "QUOR_INTERNAL_ERROR";
    case QUOR_UNSUPPORTED_SURFACE: return "QUOR_UNSUPPORTED_SURFACE";
    case QUOR_IO_ERROR: return "QUOR_IO_ERROR";
    case QUOR_INVALID_FORMAT: return "QUOR_INVALID_FORMAT";
    case QUOR_UNSUPPORTED_FORMAT: return "QUOR_UNSUPPORTED_FORMAT";
    // Each status that can reach a trace gets its own name, so a trace never
    // shows one failure under another's name.
    case QUOR_CHILD_PROCESS_ERROR: return "QUOR_CHILD_PROCESS_ERROR";
    case QUOR_TIMEOUT: return "QUOR_TIMEOUT";
    case QUOR_OPEN_FILE_ERROR: return "QUOR_OPEN_FILE_ERROR";
    case QUOR_UNRECOGNIZED_ERROR: return "QUOR_UNRECOGNIZED_ERROR";
    default: return "other";  // includes QUOR_END_OF_STREAM and QUOR_UNSUPPORTED_DRIVER
    }
}

}  // namespace quor
