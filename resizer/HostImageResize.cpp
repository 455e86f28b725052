// quorResizeHostImage and quorResizeHostImageLayout: the import-resize-export
// chain in one call. Each
// thread keeps the chains of its latest formats and sizes, so that a stream
// of like images creates components once; they are destroyed when the thread
// ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>

#include "core/ApiFrame.h"
#include "core/SurfaceFormat.h"
#include "core/cuda_functions.h"
#include "core/quorException.h"
#include "quorsdk.h"
#include "resizer/FitLayout.h"
#include "resizer/OutputSize.h"

namespace quor {

namespace {

// Raises an inner call's failure as the outer one's, with the inner reason.
void require(quorStatus_t status)
{
    if (status != QUOR_OK) QUOR_THROW_REASON(status, "%s", quorGetLastError());
}

// Components keep the executor they were created with: a chain serves the
// executor quorInit chose when it was made.
// The scaled size is part of the key: it decides the factor the resize
// component is created for.
struct ChainKey {
    Executor executor;
    quorSurfaceFormat_t format;
    uint32_t srcWidth, srcHeight, dstWidth, dstHeight, scaledWidth, scaledHeight;

    bool operator==(const ChainKey& other) const
    {
        return executor == other.executor && format == other.format && srcWidth == other.srcWidth &&
               srcHeight == other.srcHeight && dstWidth == other.dstWidth && dstHeight == other.dstHeight &&
               scaledWidth == other.scaledWidth && scaledHeight == other.scaledHeight;
    }
};

// Three components created for one format and one pair of sizes, as an
// application creates them; readers are destroyed before their sources.
class Chain {
public:
    explicit Chain(const ChainKey& key) : key_(key)
    {
        quorDeviceSurfaceBufferHandle_t imported = nullptr;
        quorDeviceSurfaceBufferHandle_t resized = nullptr;
        try {
            require(quorImportFromHostCreate(&import_, key.format, key.srcWidth, key.srcHeight, &imported));
            // The image's own ratio: the weights and bytes do not depend on
            // the factor, and the pipeline's tables are no larger than needed.
            const double factor = shrinkRatio(key.srcWidth, key.srcHeight, key.scaledWidth, key.scaledHeight);
            require(quorResizeCreate(&resize_, key.srcWidth, key.srcHeight, key.dstWidth, key.dstHeight, factor, 0.0f,
                                     0.0f, imported, &resized));
            quorSurfaceFormat_t written = key.format;
            require(quorExportToHostCreate(&export_, &written, resized));
        } catch (...) {
            destroy();
            throw;
        }
    }
    ~Chain() { destroy(); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    const ChainKey& key() const { return key_; }

    // Without a layout: the stretch to dst's size.
    void run(const quorHostImage_t& src, const quorHostImage_t& dst, const quorResizeLayout_t* layout,
             const uint16_t* background) const
    {
        // The caller's rows outlive the call: where the executor reads host
        // memory, the import lends them to the resize instead of copying.
        require(
            quorImportFromHostBorrow(import_, src.pixels, src.width, static_cast<uint32_t>(src.pitch), src.height));
        if (layout != nullptr)
            require(quorResizeTransformLayout(resize_, QUOR_LANCZOS, src.width, src.height, layout, background));
        else
            require(quorResizeTransformStretch(resize_, QUOR_LANCZOS, src.width, src.height, dst.width, dst.height));
        // BGR8 rows are imported as RGB8; the export gives them their order back.
        const quorExportParameters_t parameters{importConversion(key_.format) == ImportConversion::SwapRedBlue
                                                    ? QUOR_CONVERT_BGR
                                                    : QUOR_CONVERT_NONE};
        require(quorExportToHostCopy(export_, dst.pixels, dst.width, static_cast<uint32_t>(dst.pitch), dst.height,
                                     &parameters));
    }

private:
    void destroy() noexcept
    {
        if (export_ != nullptr) quorExportToHostDestroy(export_);
        if (resize_ != nullptr) quorResizeDestroy(resize_);
        if (import_ != nullptr) quorImportFromHostDestroy(import_);
        export_ = nullptr;
        resize_ = nullptr;
        import_ = nullptr;
    }

    ChainKey key_;
    quorImportFromHostHandle_t import_ = nullptr;
    quorResizeHandle_t resize_ = nullptr;
    quorExportToHostHandle_t export_ = nullptr;
};

// The chains of one thread, most recently used first. A few are kept: a
// stream of like images reuses one, a mix of sizes does not hold device
// memory for each.
class ChainCache {
public:
    static constexpr size_t kKept = 2;

    Chain& get(const ChainKey& key)
    {
        auto found = std::find_if(chains_.begin(), chains_.end(), [&](const Chain& c) { return c.key() == key; });
        if (found != chains_.end()) {
            chains_.splice(chains_.begin(), chains_, found);
        } else {
            // Room first: the old chain's memory is free before the new one asks.
            if (chains_.size() == kKept) chains_.pop_back();
            chains_.emplace_front(key);
        }
        return chains_.front();
    }
    // After a failure the chain is made again on the next call.
    void drop(const Chain& chain)
    {
        chains_.remove_if([&](const Chain& c) { return &c == &chain; });
    }

private:
    std::list<Chain> chains_;
};

ChainCache& threadChains()
{
    thread_local ChainCache cache;
    return cache;
}

void checkRows(const char* name, const quorHostImage_t& image)
{
    const uint64_t rowBytes = uint64_t{image.width} * bytesPerPixel(image.format);
    QUOR_REQUIRE_REASON(image.pitch >= rowBytes, QUOR_INVALID_VALUE, "%s->pitch %zu is below a row of %llu bytes",
                        name, image.pitch, static_cast<unsigned long long>(rowBytes));
    QUOR_REQUIRE_REASON(image.pitch <= UINT32_MAX, QUOR_INVALID_VALUE, "%s->pitch %zu is above the maximum of %u",
                        name, image.pitch, UINT32_MAX);
}

// The host format the chain writes for host rows of this format.
quorSurfaceFormat_t givenBack(quorSurfaceFormat_t format)
{
    if (importConversion(format) == ImportConversion::SwapRedBlue) return format;
    return exportLayout(importLayout(format));
}

// Everything but the sizes.
void checkImages(const quorHostImage_t* src, const quorHostImage_t* dst)
{
    QUOR_REQUIRE_REASON(src != nullptr, QUOR_INVALID_VALUE, "src is null");
    QUOR_REQUIRE_REASON(dst != nullptr, QUOR_INVALID_VALUE, "dst is null");
    QUOR_REQUIRE_REASON(src->pixels != nullptr, QUOR_INVALID_VALUE, "src->pixels is null");
    QUOR_REQUIRE_REASON(dst->pixels != nullptr, QUOR_INVALID_VALUE, "dst->pixels is null");
    const quorSurfaceFormat_t format = src->format;
    QUOR_REQUIRE_REASON(dst->format == format, QUOR_INVALID_VALUE, "dst->format %s differs from src->format %s",
                        surfaceFormatName(dst->format), surfaceFormatName(format));
    QUOR_REQUIRE_REASON(importConversion(format) != ImportConversion::Unsupported, QUOR_UNSUPPORTED_SURFACE,
                        "format %s is not taken by the import component", surfaceFormatName(format));
    QUOR_REQUIRE_REASON(givenBack(format) == format, QUOR_UNSUPPORTED_SURFACE,
                        "format %s is not given back by the export component, which writes %s",
                        surfaceFormatName(format), surfaceFormatName(givenBack(format)));
}

// Runs the chain of this thread for the images and sizes; a failed chain is
// made again on the next call.
void runChain(const quorHostImage_t& src, const quorHostImage_t& dst, uint32_t scaledWidth, uint32_t scaledHeight,
              const quorResizeLayout_t* layout, const uint16_t* background)
{
    checkRows("src", src);
    checkRows("dst", dst);
    // Components made on a client's thread belong to the selected device.
    useSelectedDevice();
    ChainCache& chains = threadChains();
    Chain& chain = chains.get({chosenExecutor(), src.format, src.width, src.height, dst.width, dst.height,
                               scaledWidth, scaledHeight});
    try {
        chain.run(src, dst, layout, background);
    } catch (...) {
        chains.drop(chain);
        throw;
    }
}

}  // namespace

}  // namespace quor

extern "C" quorStatus_t quorResizeHostImage(const quorHostImage_t* src, quorHostImage_t* dst)
{
    using namespace quor;
    return untracedCall([&] {
        checkImages(src, dst);
        QUOR_REQUIRE_REASON(dst->height != 0, QUOR_INVALID_VALUE,
                            "dst->height 0 is not allowed: quorResizeGetOutputSize gives the derived height");
        resizeOutputSize(src->width, src->height, dst->width, dst->height);
        runChain(*src, *dst, dst->width, dst->height, nullptr, nullptr);
    });
}

extern "C" quorStatus_t quorResizeHostImageLayout(const quorHostImage_t* src, quorHostImage_t* dst,
                                                  const quorResizeLayout_t* layout, const uint16_t background[3])
{
    using namespace quor;
    return untracedCall([&] {
        checkImages(src, dst);
        QUOR_REQUIRE_REASON(layout != nullptr, QUOR_INVALID_VALUE, "layout is null");
        QUOR_REQUIRE_REASON(dst->width == layout->width && dst->height == layout->height, QUOR_INVALID_VALUE,
                            "dst size %ux%u differs from the layout's result %ux%u", dst->width, dst->height,
                            layout->width, layout->height);
        checkLayout(*layout);
        runChain(*src, *dst, layout->scaledWidth, layout->scaledHeight, layout, background);
    });
}
