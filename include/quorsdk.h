/**
 * @file quorsdk.h
 * @brief Quor image SDK: the flat C API of the import, resize and export
 * components, the GPU timer, device selection and the trace log.
 *
 * A processing chain is three components, created once for the largest image
 * they will see and then used for any number of frames:
 *
 *     quorImportFromHostCreate   -> its output buffer is the source of
 *     quorResizeCreate           -> whose destination buffer is the source of
 *     quorExportToHostCreate
 *
 * and per frame quorImportFromHostCopy, quorResizeTransform (or
 * quorResizeTransformStretch) and quorExportToHostCopy, which returns when the
 * resized rows are in host memory. Call quorInit once before anything else.
 *
 * Conventions that hold for every function:
 * - It returns a ::quorStatus_t (QUOR_OK on success) and lets no exception
 *   escape. A failed call writes none of its out arguments unless its
 *   documentation says otherwise, and leaves an existing handle usable.
 * - Handles are opaque. A handle is alive from the successful return of its
 *   Create to its Destroy; the caller owns it and must destroy it. A dead,
 *   null or made-up handle, or a live handle of another kind, is refused
 *   with QUOR_INVALID_HANDLE.
 * - Device surface buffers (::quorDeviceSurfaceBufferHandle_t) belong to the
 *   component that handed them out and die with it: a component reading a
 *   buffer must not be used once the buffer's owner is destroyed (its calls
 *   then return QUOR_INVALID_HANDLE); destroying readers first is simplest.
 * - A handle is used by one host thread at a time. The device work of a call
 *   runs on the calling thread's stream, so the three components of a chain
 *   are used from the same thread; separate chains may run on separate
 *   threads at once.
 * - Out-argument pointers must not be null (QUOR_INVALID_VALUE).
 * - QUOR_UNRECOGNIZED_ERROR: an unexpected failure inside the SDK (host
 *   memory exhausted, for example); any function may return it.
 * - Every function that returns a ::quorStatus_t sets the calling thread's
 *   last error (quorGetLastError): the concrete reason of a refusal ("output
 *   height 0 is below the minimum of 1"), or "" when it succeeded.
 */
#ifndef QUORSDK_H
#define QUORSDK_H

#include <stddef.h>
#include <stdint.h>

/* The SDK's version: the one place of these numbers (the build reads them from here). */
#define QUOR_VERSION_MAJOR 0
#define QUOR_VERSION_MINOR 21
#define QUOR_VERSION_PATCH 0

/* Limits of every component: image sizes in pixels (each side, source and
 * result). A resize shrinks and enlarges by any factor within them. */
#define QUOR_MIN_IMAGE_SIZE 1
#define QUOR_MAX_IMAGE_SIZE 65535

/* Marks the API functions: the only symbols the shared library exports. */
#if defined(__GNUC__)
#define QUORSDK_API __attribute__((visibility("default")))
#else
#define QUORSDK_API
#endif

#ifdef __cplusplus
extern "C" {
/* C enumerations are int; C++ gets the same 32-bit type, so every value a C
 * caller passes is a valid enumeration value. */
#define QUOR_ENUM_BASE : int32_t
#else
#define QUOR_ENUM_BASE
#endif

/** @brief Outcome of every SDK call. */
typedef enum quorStatus_t QUOR_ENUM_BASE {
    QUOR_OK = 0,                          /**< success */
    QUOR_INVALID_DEVICE = 2,              /**< no usable device with that index */
    QUOR_INCOMPATIBLE_DEVICE = 3,         /**< the device's compute capability is too low */
    QUOR_INSUFFICIENT_DEVICE_MEMORY = 4,  /**< a device allocation failed */
    QUOR_INSUFFICIENT_HOST_MEMORY = 5,    /**< a page-locked host allocation failed */
    QUOR_INVALID_HANDLE = 6,              /**< a handle or buffer handle that is not alive */
    QUOR_INVALID_VALUE = 7,               /**< an argument outside its range; a size below the minimum of 1 */
    QUOR_UNAPPLICABLE_OPERATION = 8,
    QUOR_INVALID_SIZE = 9,                /**< a size above its limit or not matching its surface */
    QUOR_UNALIGNED_DATA = 10,
    QUOR_INVALID_TABLE = 11,
    QUOR_BITSTREAM_CORRUPT = 12,
    QUOR_EXECUTION_FAILURE = 13,          /**< a copy or a stream wait failed on the device */
    QUOR_INTERNAL_ERROR = 14,             /**< a runtime call that should not fail did (kernel launch, event, free) */
    QUOR_UNSUPPORTED_SURFACE = 15,        /**< a surface format the component cannot take */
    QUOR_IO_ERROR = 16,                   /**< the trace file cannot be opened or written */
    QUOR_INVALID_FORMAT = 17,
    QUOR_UNSUPPORTED_FORMAT = 18,
    QUOR_END_OF_STREAM = 19,
    QUOR_CHILD_PROCESS_ERROR = 20,
    QUOR_TIMEOUT = 21,
    QUOR_OPEN_FILE_ERROR = 22,
    QUOR_UNRECOGNIZED_ERROR = 23,         /**< an unexpected failure inside the SDK */
    QUOR_UNSUPPORTED_DRIVER = 24          /**< the driver is older than the CUDA runtime */
} quorStatus_t;

/**
 * @brief Pixel layout of an image. The sizes are fixed at 1 byte per 8-bit
 * sample and one little-endian 16-bit word per 10- to 16-bit sample; samples
 * keep their values (a 12-bit sample stays in the low 12 bits).
 */
typedef enum quorSurfaceFormat_t QUOR_ENUM_BASE {
    QUOR_I8 = 0,             /**< gray, 8 bits */
    QUOR_I10 = 1,            /**< gray, 10 bits in 16 */
    QUOR_I12 = 2,            /**< gray, 12 bits in 16 */
    QUOR_I14 = 3,            /**< gray, 14 bits in 16 */
    QUOR_I16 = 4,            /**< gray, 16 bits */
    QUOR_RGB8 = 5,           /**< red, green, blue bytes */
    QUOR_BGR8 = 6,           /**< blue, green, red bytes */
    QUOR_RGB12 = 7,          /**< red, green, blue 16-bit words holding 12 bits */
    QUOR_RGB16 = 8,          /**< red, green, blue 16-bit words */
    QUOR_BGRX8 = 9,          /**< blue, green, red and an unused byte */
    QUOR_CrCbY = 10,         /**< not supported by the components */
    QUOR_YCbCr = 11,         /**< not supported by the components */
    QUOR_RGB32 = 12,         /**< not supported by the components */
    QUOR_RGB12_PLANAR = 13,  /**< device only: three 16-bit planes holding 12 bits */
    QUOR_RGB16_PLANAR = 14,  /**< device only: three 16-bit planes */
    QUOR_RGBA8 = 15,         /**< red, green, blue, alpha bytes; straight (not premultiplied) alpha */
    QUOR_RGBA16 = 16,        /**< red, green, blue, alpha 16-bit words; straight alpha */
    QUOR_IA8 = 17,           /**< gray and alpha bytes; straight alpha */
    QUOR_IA16 = 18           /**< gray and alpha 16-bit words; straight alpha */
} quorSurfaceFormat_t;

/**
 * @brief Gives the version of the SDK library the program runs with (which
 * may differ from the QUOR_VERSION_* macros it was compiled with).
 * Null arguments are skipped. Does not change the thread's last error.
 */
QUORSDK_API void quorGetVersion(int* major, int* minor, int* patch);

/**
 * @brief The enumerator's name of a status, "QUOR_INVALID_VALUE" for example;
 * "QUOR_UNKNOWN_STATUS" for a value outside the enumeration. The text is
 * static. Does not change the thread's last error.
 */
QUORSDK_API const char* quorGetStatusName(quorStatus_t status);

/**
 * @brief What a status means, as one plain sentence ("an argument is outside
 * its range"); a sentence saying so for a value outside the enumeration. The
 * text is static. Does not change the thread's last error.
 */
QUORSDK_API const char* quorGetErrorString(quorStatus_t status);

/**
 * @brief The calling thread's reason for its last failed call, for example
 * "output height 0 is below the minimum of 1"; "" when that thread's last
 * status-returning call succeeded or it made none. The text stays valid until
 * the thread's next status-returning SDK call. Does not change the last error.
 */
QUORSDK_API const char* quorGetLastError(void);

/** @brief What quorGetSurfaceFormatInfo tells of a format. */
typedef struct quorSurfaceFormatInfo_t {
    const char* name;         /**< the enumerator without its prefix: "RGB8", "BGRX8", "RGB16_PLANAR" */
    uint32_t channels;        /**< samples per pixel: 1, 3 or 4 */
    uint32_t bitsPerChannel;  /**< significant bits of a sample: 8 to 16, or 32 */
    uint32_t bytesPerSample;  /**< bytes a sample occupies: 1, 2 or 4 */
    uint32_t bytesPerPixel;   /**< bytes of one pixel in a row of one plane */
    uint32_t hasAlpha;        /**< 1 when the last channel is straight alpha (RGBA8, RGBA16, IA8, IA16), else 0 */
} quorSurfaceFormatInfo_t;

/**
 * @brief Channels, sample sizes, alpha and name of a surface format. Untraced.
 * @param[in]  format any value of ::quorSurfaceFormat_t.
 * @param[out] info   receives the format's traits.
 * @retval QUOR_OK            @p info is written.
 * @retval QUOR_INVALID_VALUE @p info is null, or @p format is no value of the enumeration.
 */
QUORSDK_API quorStatus_t quorGetSurfaceFormatInfo(quorSurfaceFormat_t format, quorSurfaceFormatInfo_t* info);

/**
 * @brief Allocates host memory for images, page-locked where the executor
 * has it (so that the copies of a chain run asynchronously). Any thread may
 * call it; it works on the device quorInit selected. Untraced.
 * @param[in]  bytes   the size; 0 gives a null pointer (and QUOR_OK).
 * @param[out] pointer receives the block, aligned for any sample type; free it
 *                     with quorHostFree.
 * @retval QUOR_OK                       @p pointer is written.
 * @retval QUOR_INVALID_VALUE            @p pointer is null.
 * @retval QUOR_INSUFFICIENT_HOST_MEMORY the memory cannot be allocated; @p pointer is not written.
 */
QUORSDK_API quorStatus_t quorHostAlloc(size_t bytes, void** pointer);

/**
 * @brief Frees a block of quorHostAlloc. Untraced.
 * @param[in] pointer the block, or null (nothing to do).
 * @retval QUOR_OK             freed, or @p pointer is null.
 * @retval QUOR_INTERNAL_ERROR @p pointer is no block of quorHostAlloc.
 */
QUORSDK_API quorStatus_t quorHostFree(void* pointer);

/**
 * @brief A component's device image buffer. The output buffer of one component
 * is the source of the next; the component that handed it out owns it.
 */
typedef struct quorDeviceSurfaceBuffer* quorDeviceSurfaceBufferHandle_t;

/** @brief Who runs the device work of the components. */
typedef enum quorExecutor_t QUOR_ENUM_BASE {
    QUOR_EXECUTOR_CUDA = 0,   /**< the CUDA kernels on the NVIDIA device */
    QUOR_EXECUTOR_NATIVE = 1, /**< the kernels' arithmetic as vectorised, multi-core C++ on the CPU */
    QUOR_EXECUTOR_ENGINE = 2  /**< the CUDA kernels themselves on the CPU (build without CUDA) */
} quorExecutor_t;

/**
 * @brief Chooses the executor and selects the device the SDK works on, for
 * the whole process.
 *
 * The executor: the CUDA device in a build with CUDA; in a build without
 * CUDA the native executor on the CPU (one device, index 0, the processor),
 * or the engine when the environment variable QUOR_HOST_BACKEND asks for it
 * ("native", also when unset or empty, or "engine"). A build with CUDA on a
 * machine without a usable NVIDIA device (no driver, or no device) falls back
 * to the native executor on the CPU, as a build without CUDA
 * (quorIsCpuFallback). Makes the device whose index is the lowest set
 * bit of @p deviceMask current and finds its NVML record (for the
 * free-memory figures of the trace log). Call it once before creating any
 * component: a component keeps the executor chosen when it was created.
 *
 * @param[in] deviceMask bit i set selects device i; the lowest set bit wins.
 * @param[in] useOpenGL  nonzero: select the device for OpenGL interoperation.
 * @retval QUOR_OK                       the device is current.
 * @retval QUOR_INVALID_DEVICE           @p deviceMask is 0, there is no device
 *                                       with that index, or it cannot be selected.
 * @retval QUOR_INCOMPATIBLE_DEVICE      the device's compute capability is below 3.0.
 * @retval QUOR_UNSUPPORTED_DRIVER       the installed driver is older than the CUDA runtime.
 * @retval QUOR_INSUFFICIENT_HOST_MEMORY page-locked host memory cannot be allocated.
 * @retval QUOR_INVALID_VALUE            QUOR_HOST_BACKEND names no executor
 *                                       (build without CUDA); nothing is selected.
 */
QUORSDK_API quorStatus_t quorInit(unsigned int deviceMask, int useOpenGL);

/**
 * @brief The executor the last successful quorInit chose (before one: the
 * CUDA device in a build with CUDA, the native executor otherwise).
 * @param[out] executor receives the executor.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_VALUE @p executor is null.
 */
QUORSDK_API quorStatus_t quorGetExecutor(quorExecutor_t* executor);

/**
 * @brief The name of an executor: "cuda", "native" or "engine"; "unknown"
 * for any other value. The text is static.
 */
QUORSDK_API const char* quorGetExecutorName(quorExecutor_t executor);

/**
 * @brief Whether the last successful quorInit, in a build with CUDA, found no
 * usable NVIDIA device and chose the native executor on the CPU.
 * @return nonzero for that fallback; 0 otherwise (a CUDA device was chosen,
 *         quorInit has not succeeded yet, or the build has no CUDA).
 */
QUORSDK_API int quorIsCpuFallback(void);

/**
 * @brief Number of devices: the CUDA devices (a build without CUDA, or one
 * with CUDA on a machine without a usable NVIDIA device: the one CPU device).
 * @param[out] count receives the number.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_VALUE  @p count is null.
 */
QUORSDK_API quorStatus_t quorGetDeviceCount(int* count);

/** @brief What the device report shows of a device. */
typedef struct quorDeviceInfo_t {
    char name[256];   /**< the device's name, null-terminated */
    int computeMajor; /**< compute capability, major */
    int computeMinor; /**< compute capability, minor */
    int tccDriver;    /**< nonzero: the device runs the TCC driver */
} quorDeviceInfo_t;

/**
 * @brief Describes a device.
 * @param[in]  device the device index.
 * @param[out] info   receives the description.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_VALUE  @p info is null.
 * @retval QUOR_INVALID_DEVICE there is no device @p device.
 */
QUORSDK_API quorStatus_t quorGetDeviceInfo(int device, quorDeviceInfo_t* info);

/**
 * @brief Free memory of the device quorInit selected, in bytes, as NVML
 * reports it (the CPU device: the host's available memory).
 * @param[out] bytes receives the figure.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_VALUE      @p bytes is null.
 * @retval QUOR_EXECUTION_FAILURE  NVML cannot say (its library is missing, for
 *                                 example); @p bytes is not written.
 */
QUORSDK_API quorStatus_t quorGetFreeDeviceMemory(uint64_t* bytes);

/**
 * @brief Times a synchronous host-to-device copy from page-locked memory on
 * the device quorInit selected (100 MiB on a GPU, 8 MiB of host memory on
 * the CPU executors).
 * @param[out] megabytesPerSecond receives the rate in MiB per second.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_VALUE            @p megabytesPerSecond is null.
 * @retval QUOR_INSUFFICIENT_HOST_MEMORY the page-locked buffer cannot be allocated.
 * @retval QUOR_EXECUTION_FAILURE        a device allocation, copy or event fails.
 * @retval QUOR_INTERNAL_ERROR           the page-locked buffer cannot be freed.
 */
QUORSDK_API quorStatus_t quorMeasureHostToDeviceBandwidth(float* megabytesPerSecond);

/** @brief GPU timer: the GPU time between Start and Stop on the calling thread's stream. */
typedef struct quorGpuTimer* quorGpuTimerHandle_t;

/**
 * @brief Creates a GPU timer (a start and a stop event). Untraced.
 * @param[out] handle receives the timer; the caller owns it (quorGpuTimerDestroy).
 * @retval QUOR_OK             @p handle is written.
 * @retval QUOR_INVALID_VALUE  @p handle is null.
 * @retval QUOR_INTERNAL_ERROR an event cannot be created; nothing is kept.
 */
QUORSDK_API quorStatus_t quorGpuTimerCreate(quorGpuTimerHandle_t* handle);

/**
 * @brief Records the start point on the calling thread's stream.
 * @param[in] handle a live timer, used by the thread whose work it times.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_HANDLE @p handle is not a live timer.
 * @retval QUOR_INTERNAL_ERROR the event cannot be recorded.
 */
QUORSDK_API quorStatus_t quorGpuTimerStart(quorGpuTimerHandle_t handle);

/**
 * @brief Records the stop point on the calling thread's stream.
 * @param[in] handle a live timer.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_HANDLE @p handle is not a live timer.
 * @retval QUOR_INTERNAL_ERROR the event cannot be recorded.
 */
QUORSDK_API quorStatus_t quorGpuTimerStop(quorGpuTimerHandle_t handle);

/**
 * @brief Waits for the stop point and gives the GPU time since the start point.
 * @param[in]  handle       a live timer, started and stopped.
 * @param[out] milliseconds receives the elapsed time in milliseconds.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_HANDLE @p handle is not a live timer.
 * @retval QUOR_INVALID_VALUE  @p milliseconds is null.
 * @retval QUOR_INTERNAL_ERROR the wait fails, or the timer was never started
 *                             and stopped; @p milliseconds is not written.
 */
QUORSDK_API quorStatus_t quorGpuTimerGetTime(quorGpuTimerHandle_t handle, float* milliseconds);

/**
 * @brief Destroys a timer; the handle is dead afterwards.
 * @param[in] handle a live timer, or null (nothing to do).
 * @retval QUOR_OK             destroyed, or @p handle is null.
 * @retval QUOR_INVALID_HANDLE @p handle is not a live timer (destroyed already, for example).
 * @retval QUOR_INTERNAL_ERROR an event cannot be destroyed; the timer stays allocated.
 */
QUORSDK_API quorStatus_t quorGpuTimerDestroy(quorGpuTimerHandle_t handle);

/** @brief Import from host: copies host images into a device surface buffer,
 * converting them to the device layout. */
typedef struct quorImportFromHostStruct* quorImportFromHostHandle_t;

/**
 * @brief Creates an import component for host images of one format, up to
 * @p maxWidth x @p maxHeight pixels, with its device memory allocated once.
 *
 * The output buffer holds the device layout: RGB8 for QUOR_BGR8 and
 * QUOR_BGRX8 host rows, three 16-bit planes (QUOR_RGB12_PLANAR,
 * QUOR_RGB16_PLANAR) for QUOR_RGB12 and QUOR_RGB16, the host format otherwise.
 *
 * @param[out] handle      receives the component; the caller owns it (quorImportFromHostDestroy).
 * @param[in]  format      the host format: gray (QUOR_I8 to QUOR_I16), QUOR_RGB8,
 *                         QUOR_BGR8, QUOR_RGB12, QUOR_RGB16, QUOR_BGRX8, or with
 *                         straight alpha QUOR_RGBA8, QUOR_RGBA16, QUOR_IA8 or QUOR_IA16.
 * @param[in]  maxWidth    largest image width, 1 to 65535.
 * @param[in]  maxHeight   largest image height, 1 to 65535.
 * @param[out] destination receives the output buffer, owned by the component:
 *                         the source of the next component, valid until the
 *                         import is destroyed.
 * @retval QUOR_OK                         @p handle and @p destination are written.
 * @retval QUOR_INVALID_VALUE              @p handle or @p destination is null;
 *                                         @p maxWidth or @p maxHeight is 0.
 * @retval QUOR_INVALID_SIZE               @p maxWidth or @p maxHeight is above 65535.
 * @retval QUOR_UNSUPPORTED_SURFACE        @p format is QUOR_CrCbY, QUOR_YCbCr, QUOR_RGB32,
 *                                         a planar format or no format at all.
 * @retval QUOR_INSUFFICIENT_DEVICE_MEMORY the device memory cannot be allocated.
 */
QUORSDK_API quorStatus_t quorImportFromHostCreate(quorImportFromHostHandle_t* handle, quorSurfaceFormat_t format,
                                                  uint32_t maxWidth, uint32_t maxHeight,
                                                  quorDeviceSurfaceBufferHandle_t* destination);

/**
 * @brief Queues the copy of one host image into the output buffer, and its
 * conversion to the device layout, on the calling thread's stream.
 *
 * Returns before the device has read the host rows: keep them allocated and
 * unchanged until a later call on the same thread has waited for the stream
 * (quorExportToHostCopy does). Page-locked host memory makes the copy
 * asynchronous; pageable memory works too.
 *
 * @param[in] handle a live import component.
 * @param[in] source the first host row; read, never written or kept.
 * @param[in] width  image width in pixels, 1 to the component's maxWidth.
 * @param[in] pitch  bytes from one host row to the next, at least
 *                   width x the format's bytes per pixel.
 * @param[in] height image height in pixels, 1 to the component's maxHeight.
 * @retval QUOR_OK                the copy is queued; the output buffer now has this size.
 * @retval QUOR_INVALID_HANDLE    @p handle is not a live import component.
 * @retval QUOR_INVALID_VALUE     @p width or @p height is 0.
 * @retval QUOR_INVALID_SIZE      @p width or @p height is above the component's maximum;
 *                                the buffer keeps its previous size.
 * @retval QUOR_EXECUTION_FAILURE the runtime refuses the copy (a null @p source, a
 *                                @p pitch smaller than a row).
 * @retval QUOR_INTERNAL_ERROR    a conversion kernel fails to launch.
 */
QUORSDK_API quorStatus_t quorImportFromHostCopy(quorImportFromHostHandle_t handle, const void* source,
                                                uint32_t width, uint32_t pitch, uint32_t height);

/**
 * @brief quorImportFromHostCopy without the copy where none is needed: when
 * the executor's device memory is host memory (the CPU executors) and the
 * rows need no conversion (a gray format, QUOR_RGB8 or a format with alpha, with @p source and
 * @p pitch multiples of 4), the output buffer describes the caller's rows in
 * place. Keep them allocated and unchanged until the next Copy or Borrow of
 * this component, or its destruction, whatever waits in between. Otherwise it
 * is quorImportFromHostCopy, with its rules. Same results and statuses as
 * quorImportFromHostCopy.
 */
QUORSDK_API quorStatus_t quorImportFromHostBorrow(quorImportFromHostHandle_t handle, const void* source,
                                                  uint32_t width, uint32_t pitch, uint32_t height);

/**
 * @brief Destroys an import component and its output buffer; both handles are
 * dead afterwards.
 * @param[in] handle a live import component.
 * @retval QUOR_OK             destroyed.
 * @retval QUOR_INVALID_HANDLE @p handle is not a live import component.
 * @retval QUOR_INTERNAL_ERROR the device refuses to free the memory; the
 *                             component is destroyed all the same.
 */
QUORSDK_API quorStatus_t quorImportFromHostDestroy(quorImportFromHostHandle_t handle);

/**
 * @brief Device memory held by an import component. Untraced.
 * @param[in]  handle a live import component.
 * @param[out] bytes  receives the size of its device memory block in bytes.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_HANDLE @p handle is not a live import component; @p bytes is not written.
 * @retval QUOR_INVALID_VALUE  @p bytes is null.
 */
QUORSDK_API quorStatus_t quorImportFromHostGetAllocatedGpuMemorySize(quorImportFromHostHandle_t handle,
                                                                     uint64_t* bytes);

/** @brief Values of quorExportParameters_t::convert. */
enum { QUOR_CONVERT_NONE = 0, QUOR_CONVERT_BGR = 1 };

/** @brief Options of quorExportToHostCopy. */
typedef struct quorExportParameters_t {
    /** QUOR_CONVERT_NONE, or QUOR_CONVERT_BGR: an RGB8 source is written blue,
     * green, red (converted in place on the device: the source buffer keeps
     * that order until it is written again); no effect on other formats. */
    int32_t convert;
} quorExportParameters_t;

/** @brief Export to host: copies the current image of a device surface buffer into host memory. */
typedef struct quorExportToHostStruct* quorExportToHostHandle_t;

/**
 * @brief Creates an export component reading @p source, with device memory
 * for its largest image allocated once.
 * @param[out] handle receives the component; the caller owns it (quorExportToHostDestroy).
 * @param[out] format receives the layout of the host rows Copy writes: the
 *                    source's format, QUOR_RGB12 or QUOR_RGB16 for the planar ones.
 * @param[in]  source the buffer to read, owned by the component before this one;
 *                    it must stay alive for every Copy. The export only borrows it.
 * @retval QUOR_OK                         @p handle and @p format are written.
 * @retval QUOR_INVALID_VALUE              @p handle or @p format is null.
 * @retval QUOR_INVALID_HANDLE             @p source is not a live buffer.
 * @retval QUOR_INVALID_SIZE               the source's maximal width or height is above 65535.
 * @retval QUOR_UNSUPPORTED_SURFACE        the source format is QUOR_BGRX8, QUOR_CrCbY,
 *                                         QUOR_YCbCr or QUOR_RGB32.
 * @retval QUOR_INSUFFICIENT_DEVICE_MEMORY the device memory cannot be allocated.
 */
QUORSDK_API quorStatus_t quorExportToHostCreate(quorExportToHostHandle_t* handle, quorSurfaceFormat_t* format,
                                                quorDeviceSurfaceBufferHandle_t source);

/**
 * @brief Copies the source's current image into host memory and waits for
 * it: when Copy returns, the rows are written and all device work the calling
 * thread queued before it is finished.
 * @param[in]  handle      a live export component.
 * @param[out] destination the first host row; written, never kept.
 * @param[in]  width       the source's current width.
 * @param[in]  pitch       bytes from one host row to the next, at least
 *                         width x the host format's bytes per pixel.
 * @param[in]  height      the source's current height.
 * @param[in]  parameters  options, or null for QUOR_CONVERT_NONE.
 * @retval QUOR_OK                the rows are written.
 * @retval QUOR_INVALID_HANDLE    @p handle is not a live export component, or the
 *                                source buffer's owner has been destroyed.
 * @retval QUOR_INVALID_VALUE     @p parameters holds a convert value other than the two defined.
 * @retval QUOR_INVALID_SIZE      @p width or @p height differs from the source's current size
 *                                (checked before any work).
 * @retval QUOR_EXECUTION_FAILURE the runtime refuses the copy (a null @p destination, a
 *                                @p pitch smaller than a row), or earlier device work of the
 *                                thread failed; rows may be partly written.
 * @retval QUOR_INTERNAL_ERROR    a conversion kernel fails to launch.
 */
QUORSDK_API quorStatus_t quorExportToHostCopy(quorExportToHostHandle_t handle, void* destination, uint32_t width,
                                              uint32_t pitch, uint32_t height,
                                              const quorExportParameters_t* parameters);

/**
 * @brief Destroys an export component; its source buffer is left alone.
 * @param[in] handle a live export component.
 * @retval QUOR_OK             destroyed.
 * @retval QUOR_INVALID_HANDLE @p handle is not a live export component.
 * @retval QUOR_INTERNAL_ERROR the device refuses to free the memory; the
 *                             component is destroyed all the same.
 */
QUORSDK_API quorStatus_t quorExportToHostDestroy(quorExportToHostHandle_t handle);

/**
 * @brief Device memory held by an export component. Untraced.
 * @param[in]  handle a live export component.
 * @param[out] bytes  receives the size of its device memory block in bytes.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_HANDLE @p handle is not a live export component; @p bytes is not written.
 * @retval QUOR_INVALID_VALUE  @p bytes is null.
 */
QUORSDK_API quorStatus_t quorExportToHostGetAllocatedGpuMemorySize(quorExportToHostHandle_t handle,
                                                                   uint64_t* bytes);

/** @brief Resampling algorithm of the resize transforms: three-lobe Lanczos. */
typedef enum quorResizeType_t QUOR_ENUM_BASE { QUOR_LANCZOS = 1 } quorResizeType_t;

/** @brief Resize: separable three-lobe Lanczos scaling of a device surface. */
typedef struct quorResizeStruct* quorResizeHandle_t;

/**
 * @brief Creates a resize component on @p source, for source images up to
 * @p maxSrcWidth x @p maxSrcHeight and results up to @p maxDstWidth x
 * @p maxDstHeight, with all its device memory allocated once.
 *
 * A source with straight alpha (QUOR_RGBA8, QUOR_RGBA16, QUOR_IA8, QUOR_IA16,
 * alpha last) is resized premultiplied, so that the colour of transparent
 * pixels never bleeds into the visible ones: each colour times its alpha in
 * 16-bit samples (an 8-bit colour keeps a value of its own at any alpha
 * above 0), the alpha filtered as any channel, then each colour divided by the
 * filtered alpha; a pixel whose resulting alpha is 0 gets colour 0.
 * @param[out] handle         receives the component; the caller owns it (quorResizeDestroy).
 * @param[in]  maxSrcWidth    the source buffer's maximal width (1 to 65535).
 * @param[in]  maxSrcHeight   the source buffer's maximal height (1 to 65535).
 * @param[in]  maxDstWidth    largest result width, 1 to 65535.
 * @param[in]  maxDstHeight   largest result height, 1 to 65535.
 * @param[in]  maxScaleFactor largest source/result ratio a transform may shrink by,
 *                            in either direction: any number above 0. It sizes the
 *                            device memory: above 40 the component also holds an
 *                            exact box reduction of the source (one Lanczos pass
 *                            shrinks by at most 40, whole boxes of source pixels
 *                            first take the rest), at most 40 times the maximal
 *                            result in each direction. Enlarging is limited only
 *                            by the maximal result size.
 * @param[in]  shiftX         kept for compatibility; no effect.
 * @param[in]  shiftY         kept for compatibility; no effect.
 * @param[in]  source         the buffer to read (gray 8, 10, 12, 14 or 16 bits, RGB8, or
 *                            planar 12- or 16-bit colour), owned by the component before;
 *                            it must stay alive while the resize is used.
 * @param[out] destination    receives the result buffer, owned by the component: the
 *                            source of the next one, valid until the resize is destroyed.
 * @retval QUOR_OK                         @p handle and @p destination are written.
 * @retval QUOR_INVALID_VALUE              @p handle or @p destination is null;
 *                                         @p maxScaleFactor is not above 0 (or not a
 *                                         number); a maximal size is 0.
 * @retval QUOR_INVALID_HANDLE             @p source is not a live buffer.
 * @retval QUOR_INVALID_SIZE               a maximal size is above 65535, or
 *                                         @p maxSrcWidth / @p maxSrcHeight differ from
 *                                         the source buffer's maxima.
 * @retval QUOR_INSUFFICIENT_DEVICE_MEMORY the device memory cannot be allocated.
 */
QUORSDK_API quorStatus_t quorResizeCreate(quorResizeHandle_t* handle, uint32_t maxSrcWidth,
                                          uint32_t maxSrcHeight, uint32_t maxDstWidth, uint32_t maxDstHeight,
                                          double maxScaleFactor, float shiftX, float shiftY,
                                          quorDeviceSurfaceBufferHandle_t source,
                                          quorDeviceSurfaceBufferHandle_t* destination);

/**
 * @brief Resizes the source's current image to @p resizedWidth pixels wide,
 * keeping the aspect ratio: the height is height x resizedWidth / width,
 * rounded to the nearest integer. The work is queued on the calling thread's
 * stream. When the size does not change, no work is done and the destination
 * buffer describes the source image itself.
 * @param[in]  handle        a live resize component.
 * @param[in]  type          the algorithm; every value resamples with QUOR_LANCZOS.
 * @param[in]  width         the source's current width.
 * @param[in]  height        the source's current height.
 * @param[in]  resizedWidth  result width, 1 to the component's maxDstWidth.
 * @param[out] resizedHeight receives the result height.
 * @retval QUOR_OK                the transform is queued; the destination has the new size.
 * @retval QUOR_INVALID_HANDLE    @p handle is not a live resize component, or the
 *                                source buffer's owner has been destroyed.
 * @retval QUOR_INVALID_VALUE     @p resizedHeight is null; the result width or height is
 *                                0 (a derived height rounds to 0).
 * @retval QUOR_INVALID_SIZE      @p width or @p height differs from the source's current
 *                                size; the result is larger than the component's maxima;
 *                                the source/result ratio is above maxScaleFactor.
 * @retval QUOR_INTERNAL_ERROR    a kernel fails to launch.
 */
QUORSDK_API quorStatus_t quorResizeTransform(quorResizeHandle_t handle, quorResizeType_t type, uint32_t width,
                                             uint32_t height, uint32_t resizedWidth, uint32_t* resizedHeight);

/**
 * @brief Resizes the source's current image to @p resizedWidth x
 * @p resizedHeight pixels (0 as the height: the aspect-keeping height of
 * quorResizeTransform). Otherwise as quorResizeTransform.
 * @param[in] handle        a live resize component.
 * @param[in] type          the algorithm; every value resamples with QUOR_LANCZOS.
 * @param[in] width         the source's current width.
 * @param[in] height        the source's current height.
 * @param[in] resizedWidth  result width, 1 to the component's maxDstWidth.
 * @param[in] resizedHeight result height, 1 to the component's maxDstHeight, or 0.
 * @retval QUOR_OK             the transform is queued; the destination has the new size.
 * @retval QUOR_INVALID_HANDLE @p handle is not a live resize component, or the source
 *                             buffer's owner has been destroyed.
 * @retval QUOR_INVALID_VALUE  the result width is 0, or the derived height rounds to 0.
 * @retval QUOR_INVALID_SIZE   @p width or @p height differs from the source's current size;
 *                             the result is larger than the component's maxima; the
 *                             source/result ratio is above maxScaleFactor.
 * @retval QUOR_INTERNAL_ERROR a kernel fails to launch.
 */
QUORSDK_API quorStatus_t quorResizeTransformStretch(quorResizeHandle_t handle, quorResizeType_t type,
                                                    uint32_t width, uint32_t height, uint32_t resizedWidth,
                                                    uint32_t resizedHeight);

/**
 * @brief Destroys a resize component and its destination buffer; both handles
 * are dead afterwards.
 * @param[in] handle a live resize component.
 * @retval QUOR_OK             destroyed.
 * @retval QUOR_INVALID_HANDLE @p handle is not a live resize component.
 * @retval QUOR_INTERNAL_ERROR the device refuses to free the memory; the
 *                             component is destroyed all the same.
 */
QUORSDK_API quorStatus_t quorResizeDestroy(quorResizeHandle_t handle);

/**
 * @brief Device memory held by a resize component: its block and the
 * pipeline's scratch memory. Untraced.
 * @param[in]  handle a live resize component.
 * @param[out] bytes  receives the byte count.
 * @retval QUOR_OK
 * @retval QUOR_INVALID_HANDLE @p handle is not a live resize component; @p bytes is not written.
 * @retval QUOR_INVALID_VALUE  @p bytes is null.
 */
QUORSDK_API quorStatus_t quorResizeGetAllocatedGpuMemorySize(quorResizeHandle_t handle, uint64_t* bytes);

/**
 * @brief The output size the resize gives for a source of @p srcWidth x
 * @p srcHeight asked for @p width x @p height (height 0: from the aspect
 * ratio, with the same rules as quorResizeTransform: srcHeight x width /
 * srcWidth, rounded to the nearest integer). Refuses exactly what a chain
 * created for that one image would refuse. Untraced.
 * @param[in]  srcWidth  source width, 1 to 65535.
 * @param[in]  srcHeight source height, 1 to 65535.
 * @param[in]  width     result width, 1 to 65535.
 * @param[in]  height    result height, 1 to 65535, or 0.
 * @param[out] outWidth  receives the result width.
 * @param[out] outHeight receives the result height.
 * @retval QUOR_OK            both out arguments are written. A kept size (width
 *                            equal to srcWidth, height 0 or srcHeight) is always
 *                            accepted.
 * @retval QUOR_INVALID_VALUE an out argument is null; a size is 0. A derived
 *                            height is at least 1; any source/result ratio is
 *                            accepted.
 * @retval QUOR_INVALID_SIZE  a size is above 65535.
 */
QUORSDK_API quorStatus_t quorResizeGetOutputSize(uint32_t srcWidth, uint32_t srcHeight, uint32_t width,
                                                 uint32_t height, uint32_t* outWidth, uint32_t* outHeight);

/**
 * @brief How a source fits the asked size in quorResizeGetLayout. With only
 * one side asked for, every fit behaves as QUOR_FIT_STRETCH with that side.
 */
typedef enum quorFit_t QUOR_ENUM_BASE {
    QUOR_FIT_STRETCH = 0, /**< exactly width x height; a missing side follows the aspect ratio */
    QUOR_FIT_INSIDE = 1,  /**< the largest size within the box that keeps the aspect ratio */
    QUOR_FIT_COVER = 2,   /**< the box, filled keeping the aspect ratio; the centre is kept, the rest cropped */
    QUOR_FIT_PAD = 3      /**< the box, with QUOR_FIT_INSIDE's image centred on a background */
} quorFit_t;

/** @brief Flag of quorResizeGetLayout: an image already inside the box keeps its size and pixels. */
#define QUOR_FIT_ONLY_SHRINK 1u

/**
 * @brief Where a resize puts the source: the whole source is resized to
 * scaledWidth x scaledHeight (with the scales scaled / source per direction),
 * and the result of width x height shows the window of that scaled image at
 * (cropX, cropY), placed at (padX, padY) on a background.
 */
typedef struct quorResizeLayout_t {
    uint32_t width, height;             /**< the result */
    uint32_t scaledWidth, scaledHeight; /**< the whole source resized to this */
    uint32_t cropX, cropY;              /**< cover: the result's first column/row in the scaled image */
    uint32_t padX, padY;                /**< pad: where the scaled image sits in the result */
} quorResizeLayout_t;

/**
 * @brief The layout of a resize of a @p srcWidth x @p srcHeight source into
 * the box @p width x @p height (0: that side is not given; at least one is).
 * Untraced.
 *
 * A derived side is rounded as quorResizeGetOutputSize rounds the height
 * (srcHeight x width / srcWidth to the nearest integer; a width from a height
 * likewise).
 * - QUOR_FIT_STRETCH: both sides given: exactly that size; one given: the
 *   other follows the aspect ratio (the sizes of quorResizeGetOutputSize; a
 *   derived side is at least 1).
 * - QUOR_FIT_INSIDE: the side that limits is the box's, the other is derived,
 *   at least 1 and at most the box's.
 * - QUOR_FIT_COVER: the side that limits is the box's, the other is derived
 *   and at least the box's; the result is the box, its window centred in the
 *   scaled image: crop = (scaled - box) / 2, rounded down.
 * - QUOR_FIT_PAD: scaled as QUOR_FIT_INSIDE; the result is the box, the image
 *   centred: pad = (box - scaled) / 2, rounded down.
 * With one side given, INSIDE, COVER and PAD behave as STRETCH with that side.
 * With QUOR_FIT_ONLY_SHRINK, a source no larger than the box in both
 * directions (a missing side does not limit) keeps its size: result and
 * scaled size are the source's, no crop, no pad.
 *
 * The layout is geometry only: the resize component refuses what it cannot
 * take (sizes below its minimum, above its maxima, too large a factor).
 * @param[in]  srcWidth  source width, 1 to 65535.
 * @param[in]  srcHeight source height, 1 to 65535.
 * @param[in]  width     box width, 0 to 65535.
 * @param[in]  height    box height, 0 to 65535.
 * @param[in]  fit       one of ::quorFit_t.
 * @param[in]  flags     0 or QUOR_FIT_ONLY_SHRINK.
 * @param[out] layout    receives the layout.
 * @retval QUOR_OK            @p layout is written.
 * @retval QUOR_INVALID_VALUE @p layout is null; @p fit or @p flags is unknown; both box
 *                            sides are 0; a source side is 0.
 * @retval QUOR_INVALID_SIZE  a size is above 65535, the scaled size included (a cover
 *                            of a very long source, or a side derived from one).
 */
QUORSDK_API quorStatus_t quorResizeGetLayout(uint32_t srcWidth, uint32_t srcHeight, uint32_t width,
                                             uint32_t height, quorFit_t fit, uint32_t flags,
                                             quorResizeLayout_t* layout);

/**
 * @brief Resizes the source's current image as @p layout says: the whole
 * source is resized to its scaled size exactly as quorResizeTransformStretch
 * would (the scales scaled / source in each direction), and the result of
 * layout->width x layout->height is
 * - a stretch or an inside fit (scaled size = result): that image;
 * - a cover (scaled size larger): the window at (cropX, cropY) of it; only
 *   the window is computed;
 * - a pad (scaled size smaller): it, at (padX, padY) on @p background.
 * The destination buffer then describes layout->width x layout->height. A
 * kept size does no work (as quorResizeTransform). The work is queued on the
 * calling thread's stream.
 * @param[in] handle     a live resize component.
 * @param[in] type       the algorithm; every value resamples with QUOR_LANCZOS.
 * @param[in] width      the source's current width.
 * @param[in] height     the source's current height.
 * @param[in] layout     usually quorResizeGetLayout's for this source (or for the
 *                       whole image of which the source is a reduced decode); any
 *                       layout whose result is a window of its scaled image (no pad)
 *                       or holds the whole scaled image (no crop) is taken.
 * @param[in] background the pad's colour: one value per channel in the sample range of
 *                       the source format (gray formats read the first; RGB8 red,
 *                       green, blue 0 to 255; 10- to 16-bit formats their 16-bit
 *                       samples), or null for 0s. Read by pads only. A format with
 *                       alpha reads its colour channels (gray: the first) and pads
 *                       opaque; with null its pad is transparent (all samples 0).
 * @retval QUOR_OK             the transform is queued; the destination has the new size.
 * @retval QUOR_INVALID_HANDLE @p handle is not a live resize component, or the source
 *                             buffer's owner has been destroyed.
 * @retval QUOR_INVALID_VALUE  @p layout is null; a layout size is 0; its window or place
 *                             lies outside the scaled image or the result, or it both
 *                             crops and pads; a background value is above the format's
 *                             largest sample.
 * @retval QUOR_INVALID_SIZE   @p width or @p height differs from the source's current size;
 *                             the result is larger than the component's maxima; the
 *                             source/scaled ratio is above maxScaleFactor.
 * @retval QUOR_INTERNAL_ERROR a kernel fails to launch.
 */
QUORSDK_API quorStatus_t quorResizeTransformLayout(quorResizeHandle_t handle, quorResizeType_t type, uint32_t width,
                                                   uint32_t height, const quorResizeLayout_t* layout,
                                                   const uint16_t background[3]);

/**
 * @brief Which rows of a @p srcWidth x @p srcHeight source the result rows
 * [@p firstRow, @p firstRow + @p rowCount) of @p layout need, for
 * quorResizeTransformBand: the rows the filter windows of those result rows
 * reach, widened to whole boxes where the shrink runs a box stage (above 40);
 * for a kept size the rows themselves. Consecutive bands of result rows need
 * overlapping, non-decreasing ranges of source rows, so that an image can be
 * read, resized and written a band at a time. Untraced.
 * @param[in]  srcWidth    the whole source's width.
 * @param[in]  srcHeight   the whole source's height.
 * @param[in]  layout      the layout of the whole transform (quorResizeGetLayout's);
 *                         one without pad.
 * @param[in]  firstRow    the band's first result row.
 * @param[in]  rowCount    the band's result rows, 1 or more.
 * @param[out] srcFirstRow receives the first source row the band needs.
 * @param[out] srcRowCount receives the number of source rows from there on.
 * @retval QUOR_OK            both rows are written.
 * @retval QUOR_INVALID_VALUE a pointer is null; @p rowCount is 0; the rows lie outside
 *                            layout->height; a source or layout size is 0; the layout
 *                            pads (padX or padY, or a scaled size smaller than the
 *                            result: pads are not banded) or is not a window of its
 *                            scaled image.
 * @retval QUOR_INVALID_SIZE  a source or layout size is above 65535.
 */
QUORSDK_API quorStatus_t quorResizeGetBandSource(uint32_t srcWidth, uint32_t srcHeight,
                                                 const quorResizeLayout_t* layout, uint32_t firstRow,
                                                 uint32_t rowCount, uint32_t* srcFirstRow, uint32_t* srcRowCount);

/**
 * @brief Resizes one band of rows: as quorResizeTransformLayout of the whole
 * @p width x @p height source, but the source's current image holds only its
 * rows [@p srcFirstRow, @p srcFirstRow + current height), and only the result
 * rows [@p firstRow, @p firstRow + @p rowCount) are computed. The destination
 * buffer then describes layout->width x @p rowCount, and its bytes are those
 * rows of the whole transform's result, exactly, on every executor: an image
 * streamed in bands (each band's source rows from quorResizeGetBandSource)
 * gives the bytes of its whole resize. Create the component for the bands:
 * maxSrcHeight the largest source band, maxDstHeight the largest result band
 * (the image may be far taller). A kept size copies the rows. The work is
 * queued on the calling thread's stream.
 * @param[in] handle      a live resize component.
 * @param[in] type        the algorithm; every value resamples with QUOR_LANCZOS.
 * @param[in] width       the source's current width (the whole image's).
 * @param[in] height      the whole image's height, 1 to 65535.
 * @param[in] layout      the layout of the whole transform; one without pad.
 * @param[in] srcFirstRow the image row the source's current first row is.
 * @param[in] firstRow    the band's first result row.
 * @param[in] rowCount    the band's result rows, 1 to the component's maxDstHeight.
 * @retval QUOR_OK             the transform is queued; the destination has the band's size.
 * @retval QUOR_INVALID_HANDLE @p handle is not a live resize component, or the source
 *                             buffer's owner has been destroyed.
 * @retval QUOR_INVALID_VALUE  @p layout is null; its refusals in quorResizeGetBandSource.
 * @retval QUOR_INVALID_SIZE   @p width differs from the source's current width; the held
 *                             rows lie outside the image or do not cover
 *                             quorResizeGetBandSource's rows; the band is larger than the
 *                             component's maxima; the source/scaled ratio is above
 *                             maxScaleFactor.
 * @retval QUOR_INTERNAL_ERROR a kernel fails to launch.
 */
QUORSDK_API quorStatus_t quorResizeTransformBand(quorResizeHandle_t handle, quorResizeType_t type, uint32_t width,
                                                 uint32_t height, const quorResizeLayout_t* layout,
                                                 uint32_t srcFirstRow, uint32_t firstRow, uint32_t rowCount);

/** @brief An image in host memory, for quorResizeHostImage. */
typedef struct quorHostImage_t {
    quorSurfaceFormat_t format; /**< any host format the import component takes */
    uint32_t width, height;
    size_t pitch;               /**< bytes from one row to the next */
    void* pixels;
} quorHostImage_t;

/**
 * @brief One call: @p src resized into @p dst with the Lanczos filter, the
 * same bytes as the chain quorImportFromHostCopy, quorResizeTransformStretch,
 * quorExportToHostCopy gives. Returns when @p dst holds the result. Every host
 * format the import takes is given back as it is, but QUOR_BGRX8: gray,
 * colour, and with straight alpha QUOR_RGBA8, QUOR_RGBA16, QUOR_IA8 and
 * QUOR_IA16 (resized premultiplied, see quorResizeCreate).
 *
 * Thread-safe: any number of threads may call it at once. It keeps the
 * components of each thread's recent formats and sizes for reuse, and frees
 * them when the thread ends. Traced like the calls of the chain it runs.
 *
 * @param[in]     src the image; its pixels are read, never written or kept.
 * @param[in,out] dst format: equal to src->format; width and height: the size
 *                    asked for (height 0 is not allowed here: ask
 *                    quorResizeGetOutputSize first); pitch and pixels: the
 *                    caller's memory the result rows are written to.
 * @retval QUOR_OK                  the result is in dst->pixels.
 * @retval QUOR_INVALID_VALUE       @p src, @p dst or a pixels pointer is null; the
 *                                  formats differ; a pitch is smaller than a row or
 *                                  above 4294967295 bytes; a size is 0
 *                                  (dst->height 0 included).
 * @retval QUOR_INVALID_SIZE        a size is above 65535.
 * @retval QUOR_UNSUPPORTED_SURFACE the format is not one the chain takes and gives
 *                                  back (QUOR_BGRX8 comes back as RGB8, so it is refused).
 * @retval QUOR_INSUFFICIENT_DEVICE_MEMORY the components' device memory cannot be allocated.
 */
QUORSDK_API quorStatus_t quorResizeHostImage(const quorHostImage_t* src, quorHostImage_t* dst);

/**
 * @brief One call for a layout: @p src resized into @p dst as @p layout says,
 * the same bytes as the chain quorImportFromHostCopy,
 * quorResizeTransformLayout, quorExportToHostCopy gives. Thread-safe and
 * cached as quorResizeHostImage.
 * @param[in]     src        the image; its pixels are read, never written or kept.
 * @param[in,out] dst        format: equal to src->format; width and height: the
 *                           layout's result; pitch and pixels: the caller's memory.
 * @param[in]     layout     as in quorResizeTransformLayout.
 * @param[in]     background the pad's colour as in quorResizeTransformLayout, or null for 0s.
 * @retval QUOR_OK                  the result is in dst->pixels.
 * @retval QUOR_INVALID_VALUE       a pointer is null (pixels included); the formats differ;
 *                                  dst's size is not the layout's result; the layout is
 *                                  refused as by quorResizeTransformLayout; a pitch is smaller than a row or
 *                                  above 4294967295 bytes; a background value is out of
 *                                  range.
 * @retval QUOR_INVALID_SIZE        a size is above 65535.
 * @retval QUOR_UNSUPPORTED_SURFACE as quorResizeHostImage.
 * @retval QUOR_INSUFFICIENT_DEVICE_MEMORY the components' device memory cannot be allocated.
 */
QUORSDK_API quorStatus_t quorResizeHostImageLayout(const quorHostImage_t* src, quorHostImage_t* dst,
                                                   const quorResizeLayout_t* layout, const uint16_t background[3]);

/**
 * @brief Opens the trace log: from now on every traced call (the create,
 * copy/transform and destroy functions) writes its parameters, memory figures
 * and status to the text file @p path, in blocks per host thread. Opening
 * again replaces the file.
 * @param[in] path the file to create or truncate; copied, not kept.
 * @retval QUOR_OK       the file is open; its first block names the product and version.
 * @retval QUOR_IO_ERROR the file cannot be opened, or does not take the first block
 *                       (a null @p path, a missing folder, a full device); tracing
 *                       stays off.
 */
QUORSDK_API quorStatus_t quorTraceOpen(const char* path);

/**
 * @brief Writes the calling thread's pending trace lines and closes the trace
 * file. Without an open file it does nothing.
 * @retval QUOR_OK closed, or nothing was open. Lines the file does not take
 *                 (a device that filled up after the open) are dropped: tracing
 *                 never fails the traced work.
 */
QUORSDK_API quorStatus_t quorTraceClose(void);

#ifdef __cplusplus
}
#endif

#endif /* QUORSDK_H */
