// The host kernel engine: runs a grid of CUDA blocks on the CPU.
//
// Blocks: the blocks of a grid are taken in order from a shared counter by the
// calling thread and a pool of worker threads (one per further core), so they
// run in parallel; each block runs from start to end on one OS thread. That
// makes `__shared__` (static thread_local) storage per block: two blocks never
// run on one OS thread at the same time, and all threads of a block share it.
//
// Threads: the threads of a block run as fibers (Boost.Context's fcontext
// switches) on the OS thread of the block. A "runner" fiber starts the block's
// threads one after another as plain calls. Only when a thread waits at a
// barrier does its runner stay with it, and another runner goes on starting the
// next threads. A kernel without barriers thus costs one fiber per block and
// no switch per thread; a kernel with barriers costs one fiber per thread.
//
// Barriers: __syncthreads() completes when every live thread of the block
// (not returned, started or not) waits at it; __syncwarp(mask) when every live
// thread named by the waiters' masks in the warp waits at it. The last thread
// to arrive releases the others and goes on without a switch. A waiting thread
// switches directly to the next runnable fiber (or a new runner); when nothing
// can run while threads still wait, no barrier can ever complete: the block is
// reported as deadlocked on stderr, its fibers are unwound, the rest of the
// grid is skipped and the launch fails with cudaErrorLaunchFailure (sticky,
// as a device fault is on CUDA).
#include "gpuruntime/host/Engine.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <boost/context/detail/fcontext.hpp>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gpuruntime/host/HostDevice.h"
#include "gpuruntime/host/HostState.h"
#include "gpuruntime/kernel.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUOR_ENGINE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOR_ENGINE_ASAN 1
#endif
#endif
#ifdef QUOR_ENGINE_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace quor::gpu::host::detail {
namespace {

namespace ctx = boost::context::detail;

constexpr unsigned kMaxThreadsPerBlock = 1024;
constexpr unsigned kWarpSize = 32;
constexpr unsigned kMaxWarps = kMaxThreadsPerBlock / kWarpSize;
#ifdef QUOR_ENGINE_ASAN
constexpr size_t kFiberStackSize = 256 * 1024;  // instrumented frames are larger
#else
constexpr size_t kFiberStackSize = 64 * 1024;
#endif

// Thrown inside a suspended thread to unwind it when its block is abandoned.
struct ForcedUnwind {};

// A place execution can switch to: a fiber or the OS thread's own stack.
struct Context {
    ctx::fcontext_t fctx = nullptr;
    const void* stackBottom = nullptr;  // lowest address, for AddressSanitizer
    size_t stackSize = 0;
    void* fakeStack = nullptr;  // AddressSanitizer's fake stack while switched out
};

enum class Wait { None, Block, Warp };

struct Fiber : Context {
    void* mapping = nullptr;  // guard page + stack
    size_t mappingSize = 0;
    bool finished = false;
    unsigned thread = 0;  // linear index of the thread it runs
    uint3 index{0, 0, 0};  // that thread's threadIdx
    Wait wait = Wait::None;
    unsigned warpMask = 0;
};

// Per OS thread: the block it is running and its pool of fibers.
struct Block {
    Context scheduler;
    Fiber* current = nullptr;

    KernelThunk thunk = nullptr;
    const void* closure = nullptr;
    dim3 dims;
    uint3 blockIndex{0, 0, 0};
    dim3 gridDims;
    unsigned threadCount = 0;

    unsigned nextThread = 0;
    uint3 nextIndex{0, 0, 0};
    unsigned live = 0;  // threads not yet returned (started or not)

    Fiber* blockWaiters[kMaxThreadsPerBlock] = {};
    unsigned blockWaiting = 0;
    unsigned barrierGeneration = 0;
    int predicateCount[2] = {0, 0};

    unsigned warpLive[kMaxWarps] = {};
    unsigned warpArrived[kMaxWarps] = {};
    Fiber* warpWaiters[kMaxWarps][kWarpSize] = {};

    Fiber* runnable[kMaxThreadsPerBlock] = {};
    unsigned runnableHead = 0;
    unsigned runnableCount = 0;

    std::uint64_t exchange[kMaxThreadsPerBlock] = {};

    bool aborting = false;
    bool failed = false;
    std::string failure;

    std::vector<Fiber*> used;  // fibers started for the current block
    std::vector<Fiber*> spare;  // fibers ready for reuse
};

thread_local Block* currentBlock = nullptr;

std::atomic<unsigned long long> fibersStartedTotal{0};
std::atomic<unsigned long long> blocksRunTotal{0};

// ---------------------------------------------------------------- switching

void startSwitch([[maybe_unused]] Context* from, [[maybe_unused]] const Context* to, [[maybe_unused]] bool dying)
{
#ifdef QUOR_ENGINE_ASAN
    __sanitizer_start_switch_fiber(dying ? nullptr : &from->fakeStack, to->stackBottom, to->stackSize);
#endif
}

// The switch path is inlined: after a switch the processor's return-address
// predictions are off by one frame (fcontext resumes with a jump), so every
// return on the way back to the kernel would be mispredicted.
#define QUOR_SWITCH_INLINE inline __attribute__((always_inline))

QUOR_SWITCH_INLINE void finishSwitch(Block& block, Context* self, ctx::transfer_t transfer)
{
    auto* from = static_cast<Context*>(transfer.data);
    from->fctx = transfer.fctx;
#ifdef QUOR_ENGINE_ASAN
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(self->fakeStack, &bottom, &size);
    from->stackBottom = bottom;
    from->stackSize = size;
#else
    (void)self;
#endif
    // A fiber that finished switched here for the last time: reuse it.
    if (from != &block.scheduler) {
        auto* fiber = static_cast<Fiber*>(from);
        if (fiber->finished) block.spare.push_back(fiber);
    }
}

QUOR_SWITCH_INLINE void switchTo(Block& block, Context* from, Context* to, bool dying)
{
    block.current = to == &block.scheduler ? nullptr : static_cast<Fiber*>(to);
    startSwitch(from, to, dying);
    ctx::transfer_t transfer = ctx::jump_fcontext(to->fctx, from);
    finishSwitch(block, from, transfer);
}

// ------------------------------------------------------------------ fibers

[[noreturn]] void fatal(const char* message)
{
    std::fprintf(stderr, "quor gpuruntime: %s\n", message);
    std::abort();
}

void fiberMain(ctx::transfer_t transfer);

Fiber* newRunner(Block& block)
{
    Fiber* fiber = nullptr;
    if (!block.spare.empty()) {
        fiber = block.spare.back();
        block.spare.pop_back();
    } else {
        fiber = new Fiber;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        fiber->mappingSize = kFiberStackSize + page;
        fiber->mapping = mmap(nullptr, fiber->mappingSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (fiber->mapping == MAP_FAILED) fatal("cannot allocate a fiber stack for a kernel thread");
        mprotect(fiber->mapping, page, PROT_NONE);  // overflow faults instead of corrupting memory
        fiber->stackBottom = static_cast<char*>(fiber->mapping) + page;
        fiber->stackSize = kFiberStackSize;
    }
#ifdef QUOR_ENGINE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(fiber->stackBottom, fiber->stackSize);
#endif
    fiber->finished = false;
    fiber->wait = Wait::None;
    fiber->fakeStack = nullptr;
    fiber->fctx = ctx::make_fcontext(const_cast<char*>(static_cast<const char*>(fiber->stackBottom)) + fiber->stackSize,
                                     fiber->stackSize, &fiberMain);
    block.used.push_back(fiber);
    return fiber;
}

void makeRunnable(Block& block, Fiber* fiber)
{
    fiber->wait = Wait::None;
    block.runnable[(block.runnableHead + block.runnableCount) % kMaxThreadsPerBlock] = fiber;
    ++block.runnableCount;
}

// Where a thread that cannot go on switches to: a released thread, else a new
// runner for threads not yet started, else the scheduler (block done, or
// nothing can run any more: deadlock).
QUOR_SWITCH_INLINE Context* nextContext(Block& block)
{
    if (block.aborting) return &block.scheduler;
    if (block.runnableCount > 0) {
        Fiber* fiber = block.runnable[block.runnableHead];
        block.runnableHead = (block.runnableHead + 1) % kMaxThreadsPerBlock;
        --block.runnableCount;
        return fiber;
    }
    if (block.nextThread < block.threadCount) return newRunner(block);
    return &block.scheduler;
}

// ----------------------------------------------------------------- barriers

void releaseBlockBarrier(Block& block)
{
    for (unsigned i = 0; i < block.blockWaiting; ++i) makeRunnable(block, block.blockWaiters[i]);
    block.blockWaiting = 0;
    const unsigned next = block.barrierGeneration + 1;
    block.predicateCount[next & 1] = 0;
    block.barrierGeneration = next;
}

// __syncwarp(mask) completes for the lanes of mask once every live lane of
// mask waits at a __syncwarp(); it releases those lanes (lanes of other
// masks go on waiting for their own).
bool warpMaskComplete(const Block& block, unsigned warp, unsigned mask)
{
    return (mask & block.warpLive[warp] & ~block.warpArrived[warp]) == 0;
}

void releaseWarpLanes(Block& block, unsigned warp, unsigned lanes)
{
    block.warpArrived[warp] &= ~lanes;
    while (lanes != 0) {
        const unsigned lane = static_cast<unsigned>(__builtin_ctz(lanes));
        lanes &= lanes - 1;
        makeRunnable(block, block.warpWaiters[warp][lane]);
    }
}

// After a lane returned: every waiting group whose mask is now complete.
void releaseCompleteWarpMasks(Block& block, unsigned warp)
{
    unsigned pending = block.warpArrived[warp];
    while (pending != 0) {
        const unsigned lane = static_cast<unsigned>(__builtin_ctz(pending));
        pending &= pending - 1;
        if ((block.warpArrived[warp] >> lane & 1u) == 0) continue;  // released meanwhile
        const unsigned mask = block.warpWaiters[warp][lane]->warpMask;
        if (warpMaskComplete(block, warp, mask)) releaseWarpLanes(block, warp, mask & block.warpArrived[warp]);
    }
}

// A returned thread no longer counts at any barrier: it may complete one.
void threadReturned(Block& block, unsigned thread)
{
    --block.live;
    const unsigned warp = thread / kWarpSize;
    block.warpLive[warp] &= ~(1u << (thread % kWarpSize));
    if (block.blockWaiting > 0 && block.blockWaiting == block.live) releaseBlockBarrier(block);
    if (block.warpArrived[warp] != 0) releaseCompleteWarpMasks(block, warp);
}

Block& kernelBlock(const char* function)
{
    Block* block = currentBlock;
    if (block == nullptr || block->current == nullptr) {
        std::fprintf(stderr, "quor gpuruntime: %s called outside a kernel\n", function);
        std::abort();
    }
    return *block;
}

// Suspends the calling thread until its barrier releases it.
QUOR_SWITCH_INLINE void suspend(Block& block, Fiber* self)
{
    const uint3 index = self->index;
    switchTo(block, self, nextContext(block), false);
    threadIdx = index;
    if (block.aborting) throw ForcedUnwind{};
}

// ------------------------------------------------------------- the runner

void runThreads(Block& block, Fiber* self)
{
    while (!block.aborting && block.nextThread < block.threadCount) {
        const unsigned thread = block.nextThread++;
        self->thread = thread;
        self->index = block.nextIndex;
        threadIdx = block.nextIndex;
        if (++block.nextIndex.x == block.dims.x) {
            block.nextIndex.x = 0;
            if (++block.nextIndex.y == block.dims.y) {
                block.nextIndex.y = 0;
                ++block.nextIndex.z;
            }
        }
        try {
            block.thunk(block.closure);
        } catch (const ForcedUnwind&) {
        } catch (const std::exception& error) {
            if (!block.failed) block.failure = std::string("a kernel thread threw an exception: ") + error.what();
            block.failed = block.aborting = true;
        } catch (...) {
            if (!block.failed) block.failure = "a kernel thread threw an exception";
            block.failed = block.aborting = true;
        }
        threadReturned(block, thread);
    }
}

void fiberMain(ctx::transfer_t transfer)
{
    Block& block = *currentBlock;
    Fiber* self = block.current;
    finishSwitch(block, self, transfer);
    runThreads(block, self);
    self->finished = true;
    switchTo(block, self, nextContext(block), true);
    fatal("a finished kernel fiber was resumed");
}

// ------------------------------------------------------------ block runs

std::string describeDeadlock(const Block& block)
{
    unsigned atWarp = 0;
    std::string waiting;
    unsigned listed = 0;
    for (unsigned warp = 0; warp < kMaxWarps; ++warp) {
        unsigned arrived = block.warpArrived[warp];
        atWarp += static_cast<unsigned>(__builtin_popcount(arrived));
        while (arrived != 0 && listed < 4) {
            const unsigned lane = static_cast<unsigned>(__builtin_ctz(arrived));
            arrived &= arrived - 1;
            const Fiber* fiber = block.warpWaiters[warp][lane];
            char line[160];
            std::snprintf(line, sizeof(line), "\n  thread (%u, %u, %u) waits at __syncwarp(0x%08x)", fiber->index.x,
                          fiber->index.y, fiber->index.z, fiber->warpMask);
            waiting += line;
            ++listed;
        }
    }
    for (unsigned i = 0; i < block.blockWaiting && listed < 8; ++i, ++listed) {
        const Fiber* fiber = block.blockWaiters[i];
        char line[160];
        std::snprintf(line, sizeof(line), "\n  thread (%u, %u, %u) waits at __syncthreads()", fiber->index.x,
                      fiber->index.y, fiber->index.z);
        waiting += line;
    }
    char text[512];
    std::snprintf(text, sizeof(text),
                  "kernel deadlock in block (%u, %u, %u) of a (%u, %u, %u) grid of (%u, %u, %u) blocks: "
                  "no barrier can ever complete: %u thread(s) wait at __syncthreads(), %u at __syncwarp(), "
                  "%u of %u returned. A barrier must be reached by every live thread of its block (or of the "
                  "warp lanes it names); the launch fails with cudaErrorLaunchFailure.",
                  block.blockIndex.x, block.blockIndex.y, block.blockIndex.z, block.gridDims.x, block.gridDims.y,
                  block.gridDims.z, block.dims.x, block.dims.y, block.dims.z, block.blockWaiting, atWarp,
                  block.threadCount - block.live, block.threadCount);
    return text + waiting;
}

// Resumes every suspended thread so that it unwinds (ForcedUnwind).
void abandonBlock(Block& block)
{
    block.aborting = true;
    block.live -= block.threadCount - block.nextThread;  // never started
    block.nextThread = block.threadCount;
    for (size_t i = 0; i < block.used.size(); ++i) {
        Fiber* fiber = block.used[i];
        if (!fiber->finished) switchTo(block, &block.scheduler, fiber, false);
    }
}

// Runs one block on the calling OS thread; false when it failed.
bool runBlock(Block& block, uint3 index, std::string& failure)
{
    block.blockIndex = index;
    blockIdx = index;
    block.nextThread = 0;
    block.nextIndex = uint3{0, 0, 0};
    block.live = block.threadCount;
    block.blockWaiting = 0;
    block.barrierGeneration = 0;
    block.predicateCount[0] = block.predicateCount[1] = 0;
    const unsigned warps = (block.threadCount + kWarpSize - 1) / kWarpSize;
    for (unsigned warp = 0; warp < warps; ++warp) {
        const unsigned lanes = warp + 1 < warps ? kWarpSize : block.threadCount - warp * kWarpSize;
        block.warpLive[warp] = lanes == kWarpSize ? ~0u : (1u << lanes) - 1;
        block.warpArrived[warp] = 0;
    }
    block.runnableHead = block.runnableCount = 0;
    block.aborting = block.failed = false;
    block.used.clear();

    switchTo(block, &block.scheduler, newRunner(block), false);
    if (block.live != 0 && !block.aborting) {
        block.failed = true;
        block.failure = describeDeadlock(block);
    }
    if (block.live != 0) abandonBlock(block);
    block.current = nullptr;
    fibersStartedTotal.fetch_add(block.used.size(), std::memory_order_relaxed);
    blocksRunTotal.fetch_add(1, std::memory_order_relaxed);
    if (block.failed) failure = block.failure;
    return !block.failed;
}

// ------------------------------------------------------ stack overflow

// A kernel thread that overflows its fiber stack runs into the guard page
// below it. Outside AddressSanitizer builds (which report it themselves) a
// SIGSEGV handler on an alternate signal stack says so before the fault takes
// its usual course (the previous disposition, normally a core dump).
#ifndef QUOR_ENGINE_ASAN
struct sigaction previousSegvAction;

void onSegv(int, siginfo_t* info, void*)
{
    const Block* block = currentBlock;
    if (block != nullptr && block->current != nullptr) {
        const char* address = static_cast<const char*>(info->si_addr);
        const char* guard = static_cast<const char*>(block->current->mapping);
        const char* stack = static_cast<const char*>(block->current->stackBottom);
        if (address >= guard && address < stack) {
            static const char message[] =
                "quor gpuruntime: a kernel thread overflowed its fiber stack (64 KiB per thread); "
                "keep large arrays in __shared__ or device memory\n";
            const ssize_t written = write(STDERR_FILENO, message, sizeof(message) - 1);
            (void)written;
        }
    }
    sigaction(SIGSEGV, &previousSegvAction, nullptr);  // returning re-raises the fault under it
}

void installOverflowReport()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = &onSegv;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &previousSegvAction);
    });
}

// The alternate signal stack of an OS thread that runs blocks.
struct AlternateStack {
    std::vector<char> memory;
    AlternateStack() : memory(64 * 1024)
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;  // has one
        stack_t stack{};
        stack.ss_sp = memory.data();
        stack.ss_size = memory.size();
        sigaltstack(&stack, nullptr);
        installOverflowReport();
    }
    ~AlternateStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory.data()) {
            stack_t disable{};
            disable.ss_flags = SS_DISABLE;
            sigaltstack(&disable, nullptr);
        }
    }
};
#endif

Block& threadBlock()
{
    // One per OS thread, kept for the thread's life with its fiber stacks.
    struct Owner {
#ifndef QUOR_ENGINE_ASAN
        AlternateStack alternateStack;
#endif
        Block* block = new Block;
        ~Owner()
        {
            for (Fiber* fiber : block->spare) {
                munmap(fiber->mapping, fiber->mappingSize);
                delete fiber;
            }
            delete block;
        }
    };
    thread_local Owner owner;
    return *owner.block;
}

// ------------------------------------------------------------------- grids

struct Grid {
    dim3 grid;
    dim3 block;
    KernelThunk thunk;
    const void* closure;
    unsigned long long blockCount;
    std::atomic<unsigned long long> nextBlock{0};
    std::atomic<bool> failed{false};
    std::mutex failureLock;
    std::string failure;
};

void runBlocks(Grid& grid)
{
    Block& block = threadBlock();
    Block* outer = currentBlock;
    currentBlock = &block;
    block.thunk = grid.thunk;
    block.closure = grid.closure;
    block.dims = grid.block;
    block.gridDims = grid.grid;
    block.threadCount = grid.block.x * grid.block.y * grid.block.z;
    blockDim = grid.block;
    gridDim = grid.grid;
    const unsigned long long plane = static_cast<unsigned long long>(grid.grid.x) * grid.grid.y;
    std::string failure;
    for (;;) {
        const unsigned long long linear = grid.nextBlock.fetch_add(1, std::memory_order_relaxed);
        if (linear >= grid.blockCount || grid.failed.load(std::memory_order_relaxed)) break;
        const uint3 index{static_cast<unsigned>(linear % grid.grid.x),
                          static_cast<unsigned>((linear % plane) / grid.grid.x),
                          static_cast<unsigned>(linear / plane)};
        if (!runBlock(block, index, failure)) {
            std::lock_guard<std::mutex> guard(grid.failureLock);
            if (!grid.failed.exchange(true)) grid.failure = failure;
        }
    }
    currentBlock = outer;
}

// Worker threads, one per core beyond the first; the launching thread works
// too. One grid at a time uses the pool; a launch from another host thread
// meanwhile runs its grid on its own thread.
class Pool {
public:
    static Pool& instance()
    {
        static Pool* pool = new Pool;  // never destroyed: workers may outlive static destructors
        return *pool;
    }

    bool tryRun(Grid& grid)
    {
        std::unique_lock<std::mutex> launching(launchLock_, std::try_to_lock);
        if (!launching.owns_lock() || workers_.empty()) return false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            job_ = &grid;
            ++generation_;
        }
        wake_.notify_all();
        runBlocks(grid);
        std::unique_lock<std::mutex> guard(lock_);
        job_ = nullptr;
        idle_.wait(guard, [this] { return busy_ == 0; });
        return true;
    }

private:
    Pool()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        for (unsigned i = 1; i < cores; ++i) workers_.emplace_back([this] { work(); });
        for (std::thread& worker : workers_) worker.detach();
    }

    void work()
    {
        unsigned long long seen = 0;
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return generation_ != seen; });
            seen = generation_;
            Grid* grid = job_;
            if (grid == nullptr) continue;
            ++busy_;
            guard.unlock();
            runBlocks(*grid);
            guard.lock();
            if (--busy_ == 0) idle_.notify_all();
        }
    }

    std::mutex launchLock_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    Grid* job_ = nullptr;
    unsigned long long generation_ = 0;
    unsigned busy_ = 0;
    std::vector<std::thread> workers_;
};

cudaError_t validateLaunch(dim3 grid, dim3 block, cudaStream_t stream, KernelThunk thunk)
{
    if (thunk == nullptr) return cudaErrorInvalidDeviceFunction;
    if (block.x == 0 || block.y == 0 || block.z == 0 || grid.x == 0 || grid.y == 0 || grid.z == 0) {
        return cudaErrorInvalidConfiguration;
    }
    if (block.x > 1024 || block.y > 1024 || block.z > 64) return cudaErrorInvalidConfiguration;
    if (static_cast<unsigned long long>(block.x) * block.y * block.z > kMaxThreadsPerBlock) {
        return cudaErrorInvalidConfiguration;
    }
    if (grid.x > 2147483647u || grid.y > 65535u || grid.z > 65535u) return cudaErrorInvalidConfiguration;
    if (!isValidStream(stream)) return cudaErrorInvalidResourceHandle;
    return stickyError();
}

}  // namespace

bool acceptLaunch(dim3 grid, dim3 block, cudaStream_t stream)
{
    // Any non-null thunk: only the shape, the stream and the device state are judged.
    const KernelThunk shapeOnly = [](const void*) {};
    if (const cudaError_t error = validateLaunch(grid, block, stream, shapeOnly); error != cudaSuccess) {
        reportError(error);
        return false;
    }
    return true;
}

void launchGrid(dim3 gridDims, dim3 blockDims, cudaStream_t stream, KernelThunk thunk, const void* closure)
{
    if (const cudaError_t error = validateLaunch(gridDims, blockDims, stream, thunk); error != cudaSuccess) {
        reportError(error);
        return;
    }
    if (currentBlock != nullptr && currentBlock->current != nullptr) fatal("a kernel launched another kernel");
    Grid grid;
    grid.grid = gridDims;
    grid.block = blockDims;
    grid.thunk = thunk;
    grid.closure = closure;
    grid.blockCount = static_cast<unsigned long long>(gridDims.x) * gridDims.y * gridDims.z;
    if (grid.blockCount == 1 || !Pool::instance().tryRun(grid)) runBlocks(grid);
    if (grid.failed.load()) {
        std::fprintf(stderr, "quor gpuruntime: %s\n", grid.failure.c_str());
        setStickyError(cudaErrorLaunchFailure);
    }
}

void syncThreads()
{
    Block& block = kernelBlock("__syncthreads()");
    Fiber* self = block.current;
    if (block.blockWaiting + 1 == block.live) {
        releaseBlockBarrier(block);  // the last to arrive goes on at once
        return;
    }
    self->wait = Wait::Block;
    block.blockWaiters[block.blockWaiting++] = self;
    suspend(block, self);
}

int syncThreadsCount(int predicate)
{
    Block& block = kernelBlock("__syncthreads_count()");
    const unsigned generation = block.barrierGeneration;
    if (predicate != 0) ++block.predicateCount[generation & 1];
    syncThreads();
    return block.predicateCount[generation & 1];
}

void syncWarp(unsigned int mask)
{
    Block& block = kernelBlock("__syncwarp()");
    Fiber* self = block.current;
    const unsigned warp = self->thread / kWarpSize;
    const unsigned lane = self->thread % kWarpSize;
    if ((mask & (1u << lane)) == 0) {
        fatal("__syncwarp(mask) called by a thread whose lane is not in mask");
    }
    const unsigned selfBit = 1u << lane;
    block.warpArrived[warp] |= selfBit;
    if (warpMaskComplete(block, warp, mask)) {
        releaseWarpLanes(block, warp, mask & block.warpArrived[warp] & ~selfBit);
        block.warpArrived[warp] &= ~selfBit;  // the last to arrive goes on at once
        return;
    }
    self->wait = Wait::Warp;
    self->warpMask = mask;
    block.warpWaiters[warp][lane] = self;
    suspend(block, self);
}

void warpPublish(unsigned int mask, std::uint64_t value)
{
    Block& block = kernelBlock("a warp shuffle or vote");
    block.exchange[block.current->thread] = value;
    syncWarp(mask);
}

std::uint64_t warpValue(unsigned int lane)
{
    Block& block = kernelBlock("a warp shuffle or vote");
    const unsigned base = block.current->thread / kWarpSize * kWarpSize;
    return block.exchange[base + lane % kWarpSize];
}

void warpExchangeEnd(unsigned int mask) { syncWarp(mask); }

unsigned int currentLane()
{
    Block& block = kernelBlock("a warp shuffle or vote");
    return block.current->thread % kWarpSize;
}

}  // namespace quor::gpu::host::detail

namespace quor::gpu::host {

EngineStatistics engineStatistics()
{
    EngineStatistics statistics;
    statistics.fibersStarted = detail::fibersStartedTotal.load(std::memory_order_relaxed);
    statistics.blocksRun = detail::blocksRunTotal.load(std::memory_order_relaxed);
    return statistics;
}

}  // namespace quor::gpu::host
