// Every API function that takes a handle refuses the live handle of another
// kind with QUOR_INVALID_HANDLE and a reason, reads nothing through it, and
// leaves that object alive and usable, Destroy functions included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "quorsdk.h"

namespace {

// The enumerators index both kKindNames and the array in of(), so all three must keep the same
// order; kKinds is the count that sizes those arrays and bounds the test's loop over kinds.
enum Kind { kImport, kExport, kResize, kTimer, kBuffer, kKinds };
const char* const kKindNames[kKinds] = {"an import component", "an export component", "a resize component",
                                        "a GPU timer", "a device surface buffer"};

// Every image is kSide x kSide in I8, one byte per pixel, so kSide also serves as each host pitch
// passed below.
constexpr uint32_t kSide = 64;

// One live handle of every kind: the import's output buffer feeds the export and the resize.
class LiveHandles {
public:
    // The import is created first because its output buffer is the source that the export and the
    // resize read. EXPECT rather than ASSERT is used because a constructor cannot return early;
    // the test checks HasFailure() right after construction.
    LiveHandles()
    {
        EXPECT_EQ(quorImportFromHostCreate(&import, QUOR_I8, kSide, kSide, &buffer), QUOR_OK);
        quorSurfaceFormat_t format = QUOR_I8;
        EXPECT_EQ(quorExportToHostCreate(&exporter, &format, buffer), QUOR_OK);
        // The resize's output buffer is filled in by the create call but is not used anywhere in
        // this test.
        quorDeviceSurfaceBufferHandle_t resized = nullptr;
        EXPECT_EQ(quorResizeCreate(&resize, kSide, kSide, kSide, kSide, 2.0, 0, 0, buffer, &resized), QUOR_OK);
        EXPECT_EQ(quorGpuTimerCreate(&timer), QUOR_OK);
    }
    // Copying is deleted so that each destroy in the destructor runs exactly once per object.
    LiveHandles(const LiveHandles&) = delete;
    LiveHandles& operator=(const LiveHandles&) = delete;
    // Each destroy succeeds only for an object still alive: none was taken for another kind.
    ~LiveHandles()
    {
        // Objects are destroyed in reverse order of creation, so the import, whose create call
        // produced the shared buffer, is destroyed last.
        EXPECT_EQ(quorGpuTimerDestroy(timer), QUOR_OK);
        EXPECT_EQ(quorResizeDestroy(resize), QUOR_OK);
        EXPECT_EQ(quorExportToHostDestroy(exporter), QUOR_OK);
        EXPECT_EQ(quorImportFromHostDestroy(import), QUOR_OK);
    }

    // Returns the handle for a kind as an untyped pointer, so one lambda signature fits every
    // call. The kind must be in 0..kKinds-1, because the array has exactly kKinds entries.
    void* of(Kind kind) const
    {
        void* const handles[kKinds] = {import, exporter, resize, timer, buffer};
        return handles[kind];
    }

    quorImportFromHostHandle_t import = nullptr;
    // The buffer is destroyed by nothing here; it came out of the import's create call.
    quorDeviceSurfaceBufferHandle_t buffer = nullptr;
    quorExportToHostHandle_t exporter = nullptr;
    quorResizeHandle_t resize = nullptr;
    quorGpuTimerHandle_t timer = nullptr;
};

// Reads the whole file into a string. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(HandleKinds, EveryFunctionRefusesALiveHandleOfAnotherKind)
{
    LiveHandles live;
    // Stops here if any creation failed, so no call below is ever tried on a null handle.
    ASSERT_FALSE(HasFailure());
    std::vector<uint8_t> pixels(size_t{kSide} * kSide);
    // Each byte is i * 7 truncated to 8 bits (for example, i = 40 gives 280, which becomes 24).
    // This makes the image non-uniform, so the round trip at the end would catch reordered bytes.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> copied(pixels.size());
    uint64_t bytes = 0;
    uint32_t height = 0;
    float milliseconds = 0.0f;
    // The three create out-parameters start null; after the loop they are checked to still be
    // null, which shows that no refused create wrote a handle.
    quorExportToHostHandle_t newExport = nullptr;
    quorResizeHandle_t newResize = nullptr;
    quorSurfaceFormat_t format = QUOR_I8;
    quorDeviceSurfaceBufferHandle_t output = nullptr;

    // One entry per API function: its name for the scoped trace, the kind it accepts, the argument
    // name used in the error text, and a lambda that casts the untyped handle to the function's
    // own handle type.
    struct Call {
        const char* function;
        Kind expects;
        const char* argument;
        std::function<quorStatus_t(void*)> call;
    };
    // There are 16 entries, each tried with the 4 kinds it does not accept, giving 64 refused
    // calls. The two create functions take a buffer, so they expect kBuffer under the argument
    // name "source".
    const Call calls[] = {
        {"quorImportFromHostCopy", kImport, "handle",
         [&](void* h) {
             return quorImportFromHostCopy(static_cast<quorImportFromHostHandle_t>(h), pixels.data(), kSide, kSide,
                                           kSide);
         }},
        {"quorImportFromHostDestroy", kImport, "handle",
         [&](void* h) { return quorImportFromHostDestroy(static_cast<quorImportFromHostHandle_t>(h)); }},
        {"quorImportFromHostGetAllocatedGpuMemorySize", kImport, "handle",
         [&](void* h) {
             return quorImportFromHostGetAllocatedGpuMemorySize(static_cast<quorImportFromHostHandle_t>(h), &bytes);
         }},
        {"quorExportToHostCreate", kBuffer, "source",
         [&](void* h) {
             return quorExportToHostCreate(&newExport, &format, static_cast<quorDeviceSurfaceBufferHandle_t>(h));
         }},
        {"quorExportToHostCopy", kExport, "handle",
         [&](void* h) {
             return quorExportToHostCopy(static_cast<quorExportToHostHandle_t>(h), copied.data(), kSide, kSide, kSide,
                                         nullptr);
         }},
        {"quorExportToHostDestroy", kExport, "handle",
         [&](void* h) { return quorExportToHostDestroy(static_cast<quorExportToHostHandle_t>(h)); }},
        {"quorExportToHostGetAllocatedGpuMemorySize", kExport, "handle",
         [&](void* h) {
             return quorExportToHostGetAllocatedGpuMemorySize(static_cast<quorExportToHostHandle_t>(h), &bytes);
         }},
        {"quorResizeCreate", kBuffer, "source",
         [&](void* h) {
             return quorResizeCreate(&newResize, kSide, kSide, kSide, kSide, 2.0, 0, 0,
                                     static_cast<quorDeviceSurfaceBufferHandle_t>(h), &output);
         }},
        {"quorResizeTransform", kResize, "handle",
         [&](void* h) {
             // Asks for width kSide / 2 = 32; the call writes the resulting height into height.
             return quorResizeTransform(static_cast<quorResizeHandle_t>(h), QUOR_LANCZOS, kSide, kSide, kSide / 2,
                                        &height);
         }},
        {"quorResizeTransformStretch", kResize, "handle",
         [&](void* h) {
             return quorResizeTransformStretch(static_cast<quorResizeHandle_t>(h), QUOR_LANCZOS, kSide, kSide,
                                               kSide / 2, kSide / 2);
         }},
        {"quorResizeDestroy", kResize, "handle",
         [&](void* h) { return quorResizeDestroy(static_cast<quorResizeHandle_t>(h)); }},
        {"quorResizeGetAllocatedGpuMemorySize", kResize, "handle",
         [&](void* h) { return quorResizeGetAllocatedGpuMemorySize(static_cast<quorResizeHandle_t>(h), &bytes); }},
        {"quorGpuTimerStart", kTimer, "handle",
         [&](void* h) { return quorGpuTimerStart(static_cast<quorGpuTimerHandle_t>(h)); }},
        {"quorGpuTimerStop", kTimer, "handle",
         [&](void* h) { return quorGpuTimerStop(static_cast<quorGpuTimerHandle_t>(h)); }},
        {"quorGpuTimerGetTime", kTimer, "handle",
         [&](void* h) { return quorGpuTimerGetTime(static_cast<quorGpuTimerHandle_t>(h), &milliseconds); }},
        {"quorGpuTimerDestroy", kTimer, "handle",
         [&](void* h) { return quorGpuTimerDestroy(static_cast<quorGpuTimerHandle_t>(h)); }},
    };

    // Traced, so that the trace's description of a source buffer meets the wrong kinds too.
    const std::string tracePath = ::testing::TempDir() + "handle_kinds_trace.txt";
    ASSERT_EQ(quorTraceOpen(tracePath.c_str()), QUOR_OK);
    for (const Call& c : calls) {
        for (int kind = 0; kind < kKinds; ++kind) {
            // The matching kind is skipped: it would be a valid call, and for a Destroy function
            // it would end an object that the destructor still destroys.
            if (kind == c.expects) continue;
            SCOPED_TRACE(std::string(c.function) + " given " + kKindNames[kind]);
            EXPECT_EQ(c.call(live.of(static_cast<Kind>(kind))), QUOR_INVALID_HANDLE);
            // The expected message is assembled from the table. For example, a GPU timer given to
            // quorImportFromHostCopy must give "the handle is a GPU timer, not an import
            // component".
            EXPECT_EQ(std::string(quorGetLastError()),
                      std::string("the ") + c.argument + " is " + kKindNames[kind] + ", not " + kKindNames[c.expects]);
        }
    }
    ASSERT_EQ(quorTraceClose(), QUOR_OK);
    // Refused creates must leave their out-parameters untouched, which here means still null.
    EXPECT_EQ(newExport, nullptr);
    EXPECT_EQ(newResize, nullptr);
    EXPECT_EQ(output, nullptr);
    // A timer given as a source is named invalid in the trace, its memory not read as a buffer's.
    char address[32];
    // Formats the timer's address as "0x" followed by 16 uppercase hex digits, the same form the
    // trace uses for pointers.
    std::snprintf(address, sizeof address, "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(live.timer)));
    EXPECT_NE(readFile(tracePath).find(std::string("\tsource buffer: ") + address + " (invalid handle)\n"),
              std::string::npos);

    // Every object still works: the image goes through import and export unchanged.
    ASSERT_EQ(quorImportFromHostCopy(live.import, pixels.data(), kSide, kSide, kSide), QUOR_OK);
    // The image imported above is exported into copied; the comparison that follows checks that
    // both objects survived every refused call.
    ASSERT_EQ(quorExportToHostCopy(live.exporter, copied.data(), kSide, kSide, kSide, nullptr), QUOR_OK);
    EXPECT_EQ(copied, pixels);
    EXPECT_EQ(quorResizeTransform(live.resize, QUOR_LANCZOS, kSide, kSide, kSide / 2, &height), QUOR_OK);
    // A 64 x 64 image resized to width 32 is expected to report height 32.
    EXPECT_EQ(height, kSide / 2);
    EXPECT_EQ(quorGpuTimerStart(live.timer), QUOR_OK);
    EXPECT_EQ(quorGpuTimerStop(live.timer), QUOR_OK);
    EXPECT_EQ(quorGpuTimerGetTime(live.timer, &milliseconds), QUOR_OK);
}
