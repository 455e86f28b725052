// What the API tells about itself and about a failure: version, status names
// and sentences, surface format traits, and each thread's last error.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/ApiFrame.h"
#include "quorsdk.h"

TEST(ApiVersion, IsTheHeadersAndSkipsNullArguments)
{
    // Each output starts at -1, so a call that writes nothing fails the comparisons with the
    // header macros.
    int major = -1, minor = -1, patch = -1;
    quorGetVersion(&major, &minor, &patch);
    EXPECT_EQ(major, QUOR_VERSION_MAJOR);
    EXPECT_EQ(minor, QUOR_VERSION_MINOR);
    EXPECT_EQ(patch, QUOR_VERSION_PATCH);
    // Resetting minor shows the next value comes from the second call, which gets null for major
    // and patch and must still fill minor.
    minor = -1;
    quorGetVersion(nullptr, &minor, nullptr);
    EXPECT_EQ(minor, QUOR_VERSION_MINOR);
}

TEST(StatusTable, NamesAndSentencesOfEveryValue)
{
    struct Case {
        int status;
        const char* name;
        const char* sentence;  // null: any sentence that is not the unknown one
    };
    // Status 1 and the out-of-range values 25 and -1 share the unknown name and sentence, so
    // anything past the last enumerator (24) or negative falls back to the same entry as status 1.
    const Case cases[] = {
        {0, "QUOR_OK", nullptr},
        {1, "QUOR_UNKNOWN_STATUS", "the status is not one of the SDK"},
        {2, "QUOR_INVALID_DEVICE", nullptr},
        {7, "QUOR_INVALID_VALUE", "an argument is outside its range"},
        {9, "QUOR_INVALID_SIZE", nullptr},
        {19, "QUOR_END_OF_STREAM", nullptr},
        {23, "QUOR_UNRECOGNIZED_ERROR", nullptr},
        {24, "QUOR_UNSUPPORTED_DRIVER", nullptr},
        {25, "QUOR_UNKNOWN_STATUS", "the status is not one of the SDK"},
        {-1, "QUOR_UNKNOWN_STATUS", "the status is not one of the SDK"},
    };
    for (const Case& c : cases) {
        // Casting plain ints to the enum lets the table reach values that are no enumerator.
        const auto status = static_cast<quorStatus_t>(c.status);
        EXPECT_STREQ(quorGetStatusName(status), c.name) << c.status;
        // With a null sentence only the name is checked here; the loop below checks those
        // sentences.
        if (c.sentence != nullptr) {
            EXPECT_STREQ(quorGetErrorString(status), c.sentence) << c.status;
        }
    }
    // Every enumerator has its own plain sentence: lower case, no final period.
    for (int status = 0; status <= 24; ++status) {
        // Status 1 is the unknown status itself, so comparing its sentence with itself would fail.
        if (status == 1) continue;
        const std::string sentence = quorGetErrorString(static_cast<quorStatus_t>(status));
        SCOPED_TRACE(status);
        // Each known status needs a sentence of its own, different from the fallback one.
        EXPECT_NE(sentence, quorGetErrorString(static_cast<quorStatus_t>(1)));
        // ASSERT rather than EXPECT, because sentence[0] and back() below would be undefined on an
        // empty string.
        ASSERT_FALSE(sentence.empty());
        // The cast to unsigned char keeps islower defined for bytes above 127.
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(sentence[0])));
        EXPECT_NE(sentence.back(), '.');
        // rfind from position 0 can only match at the start, so this checks that the name begins
        // with QUOR_.
        EXPECT_EQ(std::string(quorGetStatusName(static_cast<quorStatus_t>(status))).rfind("QUOR_", 0), 0u);
    }
}

TEST(SurfaceFormatInfo, TraitsOfEveryFormat)
{
    struct Case {
        quorSurfaceFormat_t format;
        quorSurfaceFormatInfo_t info;
    };
    // Each row gives the name, channels, bits per channel, bytes per sample and bytes per pixel,
    // with hasAlpha set only on the last four formats. For interleaved formats bytes per pixel is
    // channels times bytes per sample, for example RGB12 gives 3 x 2 = 6. The planar formats give
    // one sample's bytes (2), and BGRX8 has four channels but no alpha.
    const Case cases[] = {
        {QUOR_I8, {"I8", 1, 8, 1, 1}},           {QUOR_I10, {"I10", 1, 10, 2, 2}},
        {QUOR_I12, {"I12", 1, 12, 2, 2}},        {QUOR_I14, {"I14", 1, 14, 2, 2}},
        {QUOR_I16, {"I16", 1, 16, 2, 2}},        {QUOR_RGB8, {"RGB8", 3, 8, 1, 3}},
        {QUOR_BGR8, {"BGR8", 3, 8, 1, 3}},       {QUOR_RGB12, {"RGB12", 3, 12, 2, 6}},
        {QUOR_RGB16, {"RGB16", 3, 16, 2, 6}},    {QUOR_BGRX8, {"BGRX8", 4, 8, 1, 4}},
        {QUOR_CrCbY, {"CrCbY", 3, 8, 1, 3}},     {QUOR_YCbCr, {"YCbCr", 3, 8, 1, 3}},
        {QUOR_RGB32, {"RGB32", 3, 32, 4, 12}},   {QUOR_RGB12_PLANAR, {"RGB12_PLANAR", 3, 12, 2, 2}},
        {QUOR_RGB16_PLANAR, {"RGB16_PLANAR", 3, 16, 2, 2}},
        {QUOR_RGBA8, {"RGBA8", 4, 8, 1, 4, 1}},  {QUOR_RGBA16, {"RGBA16", 4, 16, 2, 8, 1}},
        {QUOR_IA8, {"IA8", 2, 8, 1, 2, 1}},      {QUOR_IA16, {"IA16", 2, 16, 2, 4, 1}},
    };
    for (const Case& c : cases) {
        // Value-initialized so every field holds a known value before the call fills it.
        quorSurfaceFormatInfo_t info{};
        ASSERT_EQ(quorGetSurfaceFormatInfo(c.format, &info), QUOR_OK) << c.info.name;
        EXPECT_STREQ(info.name, c.info.name);
        EXPECT_EQ(info.channels, c.info.channels) << c.info.name;
        EXPECT_EQ(info.bitsPerChannel, c.info.bitsPerChannel) << c.info.name;
        EXPECT_EQ(info.bytesPerSample, c.info.bytesPerSample) << c.info.name;
        EXPECT_EQ(info.bytesPerPixel, c.info.bytesPerPixel) << c.info.name;
        EXPECT_EQ(info.hasAlpha, c.info.hasAlpha) << c.info.name;
    }
    // Each field is preset to a value no format has, so the string compare after the failing call
    // shows that the output was not written.
    quorSurfaceFormatInfo_t untouched{"kept", 9, 9, 9, 9, 9};
    // Value 19 comes after the last listed format and must be refused, with the number in the
    // reason.
    EXPECT_EQ(quorGetSurfaceFormatInfo(static_cast<quorSurfaceFormat_t>(19), &untouched), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "format 19 is no surface format");
    EXPECT_STREQ(untouched.name, "kept");
    // A null output is an invalid value, and its reason replaces the one from the previous
    // failure.
    EXPECT_EQ(quorGetSurfaceFormatInfo(QUOR_I8, nullptr), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "info is null");
}

TEST(LastError, SetByAFailureClearedBySuccessKeptByQueries)
{
    uint32_t width = 0, height = 0;
    // An output width of 0 fails the minimum check and stores its reason for this thread.
    ASSERT_EQ(quorResizeGetOutputSize(64, 64, 0, 24, &width, &height), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "output width 0 is below the minimum of 1");
    // The text queries leave it alone, so a caller can name the status first.
    EXPECT_STREQ(quorGetStatusName(QUOR_INVALID_VALUE), "QUOR_INVALID_VALUE");
    EXPECT_STREQ(quorGetErrorString(QUOR_INVALID_VALUE), "an argument is outside its range");
    // quorGetVersion is another query that must not touch the stored reason.
    int major = 0;
    quorGetVersion(&major, nullptr, nullptr);
    EXPECT_STREQ(quorGetLastError(), "output width 0 is below the minimum of 1");

    // Here a zero fourth argument is accepted, so the call succeeds, and success resets the reason
    // to "" rather than to the sentence of QUOR_OK.
    ASSERT_EQ(quorResizeGetOutputSize(64, 64, 32, 0, &width, &height), QUOR_OK);
    EXPECT_STREQ(quorGetLastError(), "");
}

TEST(LastError, BelongsToTheCallingThread)
{
    uint32_t width = 0, height = 0;
    // 70000 is above the 65535 limit, so this thread's reason is set before the other thread
    // starts.
    ASSERT_EQ(quorResizeGetOutputSize(64, 64, 70000, 0, &width, &height), QUOR_INVALID_SIZE);
    std::string other;
    std::string otherAfterFailure;
    // The lambda captures by reference, and join() completes before the strings are read, so its
    // writes are visible and the locals still exist.
    std::thread([&] {
        // A new thread starts with an empty reason, not the main thread's.
        other = quorGetLastError();
        uint32_t w = 0, h = 0;
        // This failure sets only the other thread's reason; the final check shows the main
        // thread's reason unchanged.
        quorResizeGetOutputSize(0, 64, 32, 0, &w, &h);
        otherAfterFailure = quorGetLastError();
    }).join();
    EXPECT_EQ(other, "");
    EXPECT_EQ(otherAfterFailure, "input width 0 is below the minimum of 1");
    EXPECT_STREQ(quorGetLastError(), "output width 70000 is above the maximum of 65535");
}

TEST(LastError, WithoutAReasonTheStatusSentence)
{
    // QUOR_THROW gives no reason text, so the last error falls back to the status's own sentence;
    // untracedCall returns the thrown status.
    EXPECT_EQ(quor::untracedCall([] { QUOR_THROW(QUOR_INTERNAL_ERROR); }), QUOR_INTERNAL_ERROR);
    EXPECT_STREQ(quorGetLastError(), quorGetErrorString(QUOR_INTERNAL_ERROR));
    // An exception that is not a quorException maps to QUOR_UNRECOGNIZED_ERROR and that status's
    // sentence.
    EXPECT_EQ(quor::untracedCall([] { throw std::runtime_error("not the SDK's"); }), QUOR_UNRECOGNIZED_ERROR);
    EXPECT_STREQ(quorGetLastError(), quorGetErrorString(QUOR_UNRECOGNIZED_ERROR));
    // A reason longer than the buffers is cut, never overrun.
    const std::string longText(1000, 'x');
    // The text goes in through a "%s" format, so the 1000 characters are an argument and are never
    // read as format directives.
    EXPECT_EQ(quor::untracedCall([&] { QUOR_THROW_REASON(QUOR_INVALID_VALUE, "%s", longText.c_str()); }),
              QUOR_INVALID_VALUE);
    const std::string kept = quorGetLastError();
    // More than 100 characters survive, and the kept text is a prefix of the original, so cutting
    // drops only the end.
    EXPECT_GT(kept.size(), 100u);
    EXPECT_EQ(kept, longText.substr(0, kept.size()));
}

// Null pointers, null and dead handles: a status and a reason, never a crash.
TEST(LastError, NullPointersAndDeadHandlesNameTheArgument)
{
    quorImportFromHostHandle_t importer = nullptr;
    quorDeviceSurfaceBufferHandle_t buffer = nullptr;
    // A live importer and its buffer give the later cases a valid source, so each case fails only
    // on the argument it names.
    ASSERT_EQ(quorImportFromHostCreate(&importer, QUOR_I8, 64, 64, &buffer), QUOR_OK);
    quorResizeHandle_t resizer = nullptr;
    quorDeviceSurfaceBufferHandle_t resized = nullptr;
    // The resizer is created and then destroyed only to get a handle that was once live.
    ASSERT_EQ(quorResizeCreate(&resizer, 64, 64, 64, 64, 2.0, 0, 0, buffer, &resized), QUOR_OK);
    ASSERT_EQ(quorResizeDestroy(resizer), QUOR_OK);  // dead from here on

    struct Case {
        const char* what;
        std::function<quorStatus_t()> call;
        quorStatus_t status;
        const char* reason;
    };
    // Cases run in table order, and each is checked against the reason of its own call, so a case
    // that succeeds must leave "" behind.
    const Case cases[] = {
        {"init mask", [] { return quorInit(0, 0); }, QUOR_INVALID_DEVICE, "the device mask is 0: it selects no device"},
        {"import handle", [&] { return quorImportFromHostCreate(nullptr, QUOR_I8, 64, 64, &buffer); },
         QUOR_INVALID_VALUE, "handle is null"},
        {"import destination", [&] { return quorImportFromHostCreate(&importer, QUOR_I8, 64, 64, nullptr); },
         QUOR_INVALID_VALUE, "destination is null"},
        {"import format",
         [] {
             // CrCbY is a valid surface format, so the import refuses it as unsupported rather
             // than as an invalid value; local handles keep the shared ones untouched.
             quorImportFromHostHandle_t h = nullptr;
             quorDeviceSurfaceBufferHandle_t b = nullptr;
             return quorImportFromHostCreate(&h, QUOR_CrCbY, 64, 64, &b);
         },
         QUOR_UNSUPPORTED_SURFACE, "format CrCbY is not taken by the import component"},
        {"import size",
         [] {
             quorImportFromHostHandle_t h = nullptr;
             quorDeviceSurfaceBufferHandle_t b = nullptr;
             return quorImportFromHostCreate(&h, QUOR_I8, 70000, 64, &b);
         },
         QUOR_INVALID_SIZE, "input width 70000 is above the maximum of 65535"},
        {"import copy size", [&] { return quorImportFromHostCopy(importer, "", 0, 64, 64); }, QUOR_INVALID_VALUE,
         "input width 0 is below the minimum of 1"},
        {"export handle", [&] { return quorExportToHostCreate(nullptr, nullptr, buffer); }, QUOR_INVALID_VALUE,
         "handle is null"},
        {"resize source",
         [] {
             quorResizeHandle_t h = nullptr;
             quorDeviceSurfaceBufferHandle_t d = nullptr;
             // A null source buffer is reported as an invalid handle, not as an invalid value.
             return quorResizeCreate(&h, 64, 64, 64, 64, 2.0, 0, 0, nullptr, &d);
         },
         QUOR_INVALID_HANDLE, "source is null"},
        {"resize factor",
         [&] {
             quorResizeHandle_t h = nullptr;
             quorDeviceSurfaceBufferHandle_t d = nullptr;
             // The factor -2.0 appears as "-2" in the reason.
             return quorResizeCreate(&h, 64, 64, 64, 64, -2.0, 0, 0, buffer, &d);
         },
         QUOR_INVALID_VALUE, "scale factor -2 is not above 0"},
        {"resize output",
         [&] {
             quorResizeHandle_t h = nullptr;
             quorDeviceSurfaceBufferHandle_t d = nullptr;
             return quorResizeCreate(&h, 64, 64, 64, 0, 2.0, 0, 0, buffer, &d);
         },
         QUOR_INVALID_VALUE, "output height 0 is below the minimum of 1"},
        {"transform null", [] { return quorResizeTransformStretch(nullptr, QUOR_LANCZOS, 64, 64, 32, 32); },
         QUOR_INVALID_HANDLE, "handle is null"},
        {"transform dead", [&] { return quorResizeTransformStretch(resizer, QUOR_LANCZOS, 64, 64, 32, 32); },
         QUOR_INVALID_HANDLE, "the handle is not a live resize component"},
        {"timer", [] { return quorGpuTimerCreate(nullptr); }, QUOR_INVALID_VALUE, "handle is null"},
        {"timer destroy null", [] { return quorGpuTimerDestroy(nullptr); }, QUOR_OK, ""},
        {"host alloc", [] { return quorHostAlloc(16, nullptr); }, QUOR_INVALID_VALUE, "pointer is null"},
        {"host free null", [] { return quorHostFree(nullptr); }, QUOR_OK, ""},
        {"output size", [] { return quorResizeGetOutputSize(64, 64, 32, 0, nullptr, nullptr); }, QUOR_INVALID_VALUE,
         "outWidth is null"},
        {"one call", [] { return quorResizeHostImage(nullptr, nullptr); }, QUOR_INVALID_VALUE, "src is null"},
        {"trace", [] { return quorTraceOpen(nullptr); }, QUOR_IO_ERROR, "the trace file (null) cannot be opened"},
    };
    // Status and reason are both compared after every call, including the null destroy and free
    // calls, which succeed and must clear the reason.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.what;
        EXPECT_STREQ(quorGetLastError(), c.reason) << c.what;
    }
    // Only the importer is destroyed here; the resizer was already destroyed above.
    EXPECT_EQ(quorImportFromHostDestroy(importer), QUOR_OK);
}

TEST(HostMemory, AllocatedAndFreedFromAnyThread)
{
    // The device is selected on the test thread, and the allocation and free below run on a
    // different thread.
    ASSERT_EQ(quorInit(1u, 0), QUOR_OK);
    std::thread([] {
        void* block = nullptr;
        ASSERT_EQ(quorHostAlloc(4096, &block), QUOR_OK);
        ASSERT_NE(block, nullptr);
        // Writing the last byte shows that all 4096 bytes can be used.
        static_cast<unsigned char*>(block)[4095] = 7;
        EXPECT_EQ(quorHostFree(block), QUOR_OK);
        int notABlock = 0;
        // A pointer that quorHostAlloc never returned is refused with QUOR_INTERNAL_ERROR and a
        // reason naming the allocator.
        EXPECT_EQ(quorHostFree(&notABlock), QUOR_INTERNAL_ERROR);
        EXPECT_STREQ(quorGetLastError(), "the pointer is no block of quorHostAlloc");
        void* untouched = &notABlock;
        // SIZE_MAX / 2 bytes cannot be allocated. The output pointer must keep its old value, and
        // only the fixed part of the reason is searched for, since it also holds the byte count.
        EXPECT_EQ(quorHostAlloc(SIZE_MAX / 2, &untouched), QUOR_INSUFFICIENT_HOST_MEMORY);
        EXPECT_EQ(untouched, &notABlock);
        EXPECT_NE(std::string(quorGetLastError()).find("bytes of page-locked host memory cannot be allocated"),
                  std::string::npos);
    }).join();
}
