/*
 * Tests AttachableComponent through a small subclass whose one output buffer takes its source's
 * maximum geometry and format. allocate() sizes device memory from the slice layout() assigns and
 * then lets onAllocated() record the output address; a second allocate is refused. attach() checks
 * a new source's maxima before its format and traces each refusal, and a source whose current size
 * is smaller is accepted.
 */
#include <gtest/gtest.h>

#include "core/AttachableComponent.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "core/quorException.h"
#include "support/StatusOf.h"
#include "support/TraceCapture.h"

using namespace quor;
using quor_test::statusOf;

namespace {

// A component with one output buffer of its source's geometry.
class CopyComponent : public AttachableComponent {
public:
    explicit CopyComponent(quorDeviceSurfaceBufferHandle_t source) : AttachableComponent(source)
    {
        // The output takes the source's maxima, not its current size.
        output.init(source->maxWidth, source->maxHeight, source->format);
    }
    quorDeviceSurfaceBuffer output;

protected:
    void layout() override { output.assignSlice(memory()); }
    // Storing the address lets the test see that allocation reached the subclass.
    void onAllocated() override { allocatedAddress = output.dataAddress(); }

public:
    void* allocatedAddress = nullptr;
};

// A buffer of the given geometry (buffers are handles: never copied).
struct Buffer : quorDeviceSurfaceBuffer {
    Buffer(uint32_t w, uint32_t h, quorSurfaceFormat_t f) { init(w, h, f); }
};


}  // namespace

TEST(Component, AllocatesItsLayoutOnceAndReportsIt)
{
    Buffer source(100, 10, QUOR_RGB8);
    CopyComponent component(&source);
    uint64_t bytes = 1;
    component.getAllocatedMemorySize(bytes);
    EXPECT_EQ(bytes, 0u);

    quor_test::TraceCapture trace;
    component.allocate(traceLog());
    component.getAllocatedMemorySize(bytes);
    EXPECT_EQ(bytes, 3072u);  // 300 x 10 bytes, raised to a multiple of 128
    EXPECT_NE(component.allocatedAddress, nullptr);
    // The requested size is traced in whole KB: 3072 / 1024 = 3.
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"\tcudaMalloc. Requested size, KB: 3", "\tcudaMalloc: SUCCESS"}));
    // A second allocate on the same component fails with QUOR_INTERNAL_ERROR.
    EXPECT_EQ(statusOf([&] { component.allocate(traceLog()); }), QUOR_INTERNAL_ERROR);
}

TEST(Component, AttachChecksMaximaThenFormat)
{
    Buffer source(100, 10, QUOR_RGB8);
    CopyComponent component(&source);

    Buffer smaller(100, 10, QUOR_RGB8);
    // setSize shrinks only the current size; the maxima stay 100 x 10, so attach accepts this
    // buffer.
    smaller.setSize(50, 5);
    Buffer wider(101, 11, QUOR_I8);
    Buffer taller(100, 11, QUOR_I8);
    Buffer gray(100, 10, QUOR_I8);

    quor_test::TraceCapture trace;
    // wider differs in both size and format, yet a size status comes back, so maxima are checked
    // before format.
    EXPECT_EQ(statusOf([&] { component.attach(&wider, traceLog()); }), QUOR_INVALID_SIZE);
    EXPECT_EQ(statusOf([&] { component.attach(&taller, traceLog()); }), QUOR_INVALID_SIZE);
    EXPECT_EQ(statusOf([&] { component.attach(&gray, traceLog()); }), QUOR_UNSUPPORTED_SURFACE);
    EXPECT_EQ(statusOf([&] { component.attach(&smaller, traceLog()); }), QUOR_OK);
    EXPECT_EQ(statusOf([&] { component.attach(&gray, traceLog()); }), QUOR_UNSUPPORTED_SURFACE);
    // Size refusals trace without a tab and format refusals with one, and the format line names
    // the component's RGB8, not the refused buffer's I8.
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                                 "Input width does not match surface width",
                                 "Input height does not match surface height",
                                 "\tUnsupported surface format: RGB8",
                                 "\tUnsupported surface format: RGB8",
                             }));
}
