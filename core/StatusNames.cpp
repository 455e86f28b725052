/*
 * Maps each status value to its enumerator name, its trace-log name and an explanatory sentence
 * through one table indexed by the value. Every lookup goes through entry(), which falls back to
 * one unknown entry for negative values, values past the table and the empty slot, so each of the
 * three queries returns a non-null string. A compile-time check keeps every named entry at the
 * index equal to its status, so reordering the table or adding a status out of sequence fails to
 * build.
 */
#include "core/StatusNames.h"

#include <iterator>

namespace quor {

namespace {

struct StatusEntry {
    quorStatus_t status;
    const char* name;
    // The trace writes these two statuses as "other", as it always has.
    bool traced;
    const char* sentence;
};

// Indexed by the status value; the values 1 and above 24 have no entry.
constexpr StatusEntry kStatuses[] = {
    {QUOR_OK, "QUOR_OK", true, "the call succeeded"},
    {QUOR_OK, nullptr, false, nullptr},
    {QUOR_INVALID_DEVICE, "QUOR_INVALID_DEVICE", true, "there is no usable device with that index"},
    {QUOR_INCOMPATIBLE_DEVICE, "QUOR_INCOMPATIBLE_DEVICE", true,
     "the device's compute capability is too low for the SDK"},
    {QUOR_INSUFFICIENT_DEVICE_MEMORY, "QUOR_INSUFFICIENT_DEVICE_MEMORY", true,
     "the device memory cannot be allocated"},
    {QUOR_INSUFFICIENT_HOST_MEMORY, "QUOR_INSUFFICIENT_HOST_MEMORY", true,
     "the page-locked host memory cannot be allocated"},
    {QUOR_INVALID_HANDLE, "QUOR_INVALID_HANDLE", true, "a handle is not alive"},
    {QUOR_INVALID_VALUE, "QUOR_INVALID_VALUE", true, "an argument is outside its range"},
    {QUOR_UNAPPLICABLE_OPERATION, "QUOR_UNAPPLICABLE_OPERATION", true,
     "the operation does not apply to this component"},
    {QUOR_INVALID_SIZE, "QUOR_INVALID_SIZE", true, "a size is above its limit or does not match its surface"},
    {QUOR_UNALIGNED_DATA, "QUOR_UNALIGNED_DATA", true, "the data is not aligned as required"},
    {QUOR_INVALID_TABLE, "QUOR_INVALID_TABLE", true, "a table is invalid"},
    {QUOR_BITSTREAM_CORRUPT, "QUOR_BITSTREAM_CORRUPT", true, "the bitstream is corrupt"},
    {QUOR_EXECUTION_FAILURE, "QUOR_EXECUTION_FAILURE", true, "a copy or a wait failed on the device"},
    {QUOR_INTERNAL_ERROR, "QUOR_INTERNAL_ERROR", true, "a runtime call that should not fail failed"},
    {QUOR_UNSUPPORTED_SURFACE, "QUOR_UNSUPPORTED_SURFACE", true, "the component does not take this surface format"},
    {QUOR_IO_ERROR, "QUOR_IO_ERROR", true, "a file cannot be opened or written"},
    {QUOR_INVALID_FORMAT, "QUOR_INVALID_FORMAT", true, "the format is invalid"},
    {QUOR_UNSUPPORTED_FORMAT, "QUOR_UNSUPPORTED_FORMAT", true, "the format is not supported"},
    {QUOR_END_OF_STREAM, "QUOR_END_OF_STREAM", false, "the end of the stream is reached"},
    {QUOR_CHILD_PROCESS_ERROR, "QUOR_CHILD_PROCESS_ERROR", true, "a child process failed"},
    {QUOR_TIMEOUT, "QUOR_TIMEOUT", true, "the operation timed out"},
    {QUOR_OPEN_FILE_ERROR, "QUOR_OPEN_FILE_ERROR", true, "a file cannot be opened"},
    {QUOR_UNRECOGNIZED_ERROR, "QUOR_UNRECOGNIZED_ERROR", true,
     "an unexpected failure happened inside the SDK"},
    {QUOR_UNSUPPORTED_DRIVER, "QUOR_UNSUPPORTED_DRIVER", false, "the driver is older than the CUDA runtime"},
};

// Its status field is never read; only its name, its sentence and its false traced flag are used.
constexpr StatusEntry kUnknown = {QUOR_OK, "QUOR_UNKNOWN_STATUS", false, "the status is not one of the SDK"};

// Example: status 1 hits the slot whose name is null, and status 25 is one past the 25 entries;
// both yield kUnknown.
const StatusEntry& entry(int status)
{
    if (status < 0 || status >= static_cast<int>(std::size(kStatuses)) || kStatuses[status].name == nullptr)
        return kUnknown;
    return kStatuses[status];
}

constexpr bool indexedByValue()
{
    // The placeholder slot is skipped, since its status field does not match its index.
    for (size_t i = 0; i < std::size(kStatuses); ++i)
        if (kStatuses[i].name != nullptr && static_cast<size_t>(kStatuses[i].status) != i) return false;
    return true;
}
static_assert(indexedByValue(), "each status sits at its value");

}  // namespace

const char* statusTraceName(int status)
{
    const StatusEntry& e = entry(status);
    // kUnknown is not traced either, so any value without an entry is written as other too.
    return e.traced ? e.name : "other";
}

const char* statusName(int status) { return entry(status).name; }

const char* statusSentence(int status) { return entry(status).sentence; }

}  // namespace quor

// The status arrives here as an int, so values outside the enumeration still reach the bounds
// check in entry().
extern "C" const char* quorGetStatusName(quorStatus_t status) { return quor::statusName(status); }

extern "C" const char* quorGetErrorString(quorStatus_t status) { return quor::statusSentence(status); }
