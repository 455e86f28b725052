/* Quor image SDK: the flat C API of the import, resize and export components,
 * the GPU timer, device selection and the trace log.
 *
 * Every function returns a quorStatus_t and lets no exception escape.
 * Handles are opaque pointers; a handle is alive from its Create to its Destroy. */
#ifndef QUORSDK_H
#define QUORSDK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
/* C enumerations are int; C++ gets the same 32-bit type, so every value a C
 * caller passes is a valid enumeration value. */
#define QUOR_ENUM_BASE : int32_t
#else
#define QUOR_ENUM_BASE
#endif

typedef enum quorStatus_t QUOR_ENUM_BASE {
    QUOR_OK = 0,
    QUOR_INVALID_DEVICE = 2,
    QUOR_INCOMPATIBLE_DEVICE = 3,
    QUOR_INSUFFICIENT_DEVICE_MEMORY = 4,
    QUOR_INSUFFICIENT_HOST_MEMORY = 5,
    QUOR_INVALID_HANDLE = 6,
    QUOR_INVALID_VALUE = 7,
    QUOR_UNAPPLICABLE_OPERATION = 8,
    QUOR_INVALID_SIZE = 9,
    QUOR_UNALIGNED_DATA = 10,
    QUOR_INVALID_TABLE = 11,
    QUOR_BITSTREAM_CORRUPT = 12,
    QUOR_EXECUTION_FAILURE = 13,
    QUOR_INTERNAL_ERROR = 14,
    QUOR_UNSUPPORTED_SURFACE = 15,
    QUOR_IO_ERROR = 16,
    QUOR_INVALID_FORMAT = 17,
    QUOR_UNSUPPORTED_FORMAT = 18,
    QUOR_END_OF_STREAM = 19,
    QUOR_CHILD_PROCESS_ERROR = 20,
    QUOR_TIMEOUT = 21,
    QUOR_OPEN_FILE_ERROR = 22,
    QUOR_UNRECOGNIZED_ERROR = 23,
    QUOR_UNSUPPORTED_DRIVER = 24
} quorStatus_t;

/* Pixel layout of a device surface. */
typedef enum quorSurfaceFormat_t QUOR_ENUM_BASE {
    QUOR_I8 = 0,
    QUOR_I10 = 1,
    QUOR_I12 = 2,
    QUOR_I14 = 3,
    QUOR_I16 = 4,
    QUOR_RGB8 = 5,
    QUOR_BGR8 = 6,
    QUOR_RGB12 = 7,
    QUOR_RGB16 = 8,
    QUOR_BGRX8 = 9,
    QUOR_CrCbY = 10,
    QUOR_YCbCr = 11,
    QUOR_RGB32 = 12,
    QUOR_RGB12_PLANAR = 13,
    QUOR_RGB16_PLANAR = 14
} quorSurfaceFormat_t;

/* A component's device image buffer; the output buffer of one component is
 * the source of the next. */
typedef struct quorDeviceSurfaceBuffer* quorDeviceSurfaceBufferHandle_t;

/* Device selection: makes the device whose index is the lowest set bit of
 * deviceMask current for the process. */
quorStatus_t quorInit(unsigned int deviceMask, int useOpenGL);

/* GPU timer: the GPU time between Start and Stop on the calling thread's stream. */
typedef struct quorGpuTimer* quorGpuTimerHandle_t;
quorStatus_t quorGpuTimerCreate(quorGpuTimerHandle_t* handle);
quorStatus_t quorGpuTimerStart(quorGpuTimerHandle_t handle);
quorStatus_t quorGpuTimerStop(quorGpuTimerHandle_t handle);
/* Waits for the stop event; the elapsed time in milliseconds. */
quorStatus_t quorGpuTimerGetTime(quorGpuTimerHandle_t handle, float* milliseconds);
/* A null handle is accepted and does nothing. */
quorStatus_t quorGpuTimerDestroy(quorGpuTimerHandle_t handle);

/* Import from host: copies host images into a device surface buffer (the
 * component's output buffer), converting them to the device layout. */
typedef struct quorImportFromHostStruct* quorImportFromHostHandle_t;
quorStatus_t quorImportFromHostCreate(quorImportFromHostHandle_t* handle, quorSurfaceFormat_t format,
                                      uint32_t maxWidth, uint32_t maxHeight,
                                      quorDeviceSurfaceBufferHandle_t* destination);
/* Queues the copy of width x height pixels whose rows lie pitch bytes apart;
 * the host image must stay unchanged until the stream has passed the copy. */
quorStatus_t quorImportFromHostCopy(quorImportFromHostHandle_t handle, const void* source, uint32_t width,
                                    uint32_t pitch, uint32_t height);
quorStatus_t quorImportFromHostDestroy(quorImportFromHostHandle_t handle);
quorStatus_t quorImportFromHostGetAllocatedGpuMemorySize(quorImportFromHostHandle_t handle, uint64_t* bytes);

/* Export to host: copies the current image of a device surface buffer into
 * host memory; Copy returns when the host rows are written. */
enum { QUOR_CONVERT_NONE = 0, QUOR_CONVERT_BGR = 1 };
typedef struct quorExportParameters_t {
    int32_t convert; /* QUOR_CONVERT_BGR: RGB8 is written blue, green, red */
} quorExportParameters_t;
typedef struct quorExportToHostStruct* quorExportToHostHandle_t;
/* format receives the layout of the host rows that Copy writes. */
quorStatus_t quorExportToHostCreate(quorExportToHostHandle_t* handle, quorSurfaceFormat_t* format,
                                    quorDeviceSurfaceBufferHandle_t source);
/* parameters may be null. */
quorStatus_t quorExportToHostCopy(quorExportToHostHandle_t handle, void* destination, uint32_t width, uint32_t pitch,
                                  uint32_t height, const quorExportParameters_t* parameters);
quorStatus_t quorExportToHostDestroy(quorExportToHostHandle_t handle);
quorStatus_t quorExportToHostGetAllocatedGpuMemorySize(quorExportToHostHandle_t handle, uint64_t* bytes);

/* Resize: separable three-lobe Lanczos scaling of a device surface. */
typedef enum quorResizeType_t QUOR_ENUM_BASE { QUOR_LANCZOS = 1 } quorResizeType_t;
typedef struct quorResizeStruct* quorResizeHandle_t;
/* maxScaleFactor is the largest source/destination ratio a transform may use. */
quorStatus_t quorResizeCreate(quorResizeHandle_t* handle, uint32_t maxSrcWidth, uint32_t maxSrcHeight,
                              uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor, float shiftX,
                              float shiftY, quorDeviceSurfaceBufferHandle_t source,
                              quorDeviceSurfaceBufferHandle_t* destination);
/* Keeps the aspect ratio: the resized height follows from the width. */
quorStatus_t quorResizeTransform(quorResizeHandle_t handle, quorResizeType_t type, uint32_t width, uint32_t height,
                                 uint32_t resizedWidth, uint32_t* resizedHeight);
quorStatus_t quorResizeTransformStretch(quorResizeHandle_t handle, quorResizeType_t type, uint32_t width,
                                        uint32_t height, uint32_t resizedWidth, uint32_t resizedHeight);
quorStatus_t quorResizeDestroy(quorResizeHandle_t handle);
quorStatus_t quorResizeGetAllocatedGpuMemorySize(quorResizeHandle_t handle, uint64_t* bytes);

/* Trace log: a text trace of every SDK call, written while a trace file is open. */
quorStatus_t quorTraceOpen(const char* path);
quorStatus_t quorTraceClose(void);

#ifdef __cplusplus
}
#endif

#endif /* QUORSDK_H */
