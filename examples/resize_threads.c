/* resize_threads: the one-call resize from eight threads at once.
 *
 * Sizes the result with quorResizeGetOutputSize, resizes a 160 x 120 image
 * once through the import, resize and export chain, then has eight threads
 * resize the same image with quorResizeHostImage at once, each several times
 * into its own page-locked buffer (quorHostAlloc), and checks that every
 * result has the chain's bytes. Done for an RGB8 and a 16-bit gray image. A
 * failure is reported with the SDK's reason (quorGetLastError); the program
 * then exits with 1. */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <quorsdk.h>

/* kResizedWidth is only the requested output width: runFormat passes 0 for the height and takes
   both final sizes from quorResizeGetOutputSize. kRounds is the number of calls each thread makes;
   a thread that cannot allocate its buffer counts all kRounds as failed. */
enum { kWidth = 160, kHeight = 120, kResizedWidth = 100, kThreads = 8, kRounds = 4 };

/* One image and its expected result, shared read-only by the threads. */
typedef struct Job {
    /* source is filled by fill; expected is written once by resizeWithChain before any thread
       starts and is only read afterwards, so the threads share it without locking. */
    quorHostImage_t source;
    quorHostImage_t expected;
} Job;

/* One per thread. failures and reason are written only by the worker's own thread and read by
   runFormat after pthread_join, so no lock is needed. reason keeps the text of the latest failure. */
typedef struct Worker {
    const Job* job;
    pthread_t thread;
    int failures;
    char reason[256];
} Worker;

/* Returns 1 so that callers can write "return report(...)" and hand that value back as their
   failure result. */
static int report(const char* call, quorStatus_t status)
{
    fprintf(stderr, "resize_threads: %s failed: %s: %s\n", call, quorGetStatusName(status), quorGetLastError());
    return 1;
}

/* The chain an application builds, for the reference bytes. */
static quorStatus_t resizeWithChain(const quorHostImage_t* src, quorHostImage_t* dst)
{
    /* Every handle starts as NULL so the cleanup at the end destroys only what was created; each
       later step runs only while status is QUOR_OK, so the first failing status is the one
       returned. */
    quorImportFromHostHandle_t importer = NULL;
    quorResizeHandle_t resizer = NULL;
    quorExportToHostHandle_t exporter = NULL;
    quorDeviceSurfaceBufferHandle_t imported = NULL;
    quorDeviceSurfaceBufferHandle_t resized = NULL;
    quorSurfaceFormat_t hostFormat = src->format;
    /* The ratio of source to destination width; for 160 to 100 it is 1.6, and quorResizeCreate
       receives 1.616 after the 1.01 scaling. */
    const double factor = (double)src->width / dst->width;
    quorStatus_t status = quorImportFromHostCreate(&importer, src->format, src->width, src->height, &imported);
    if (status == QUOR_OK)
        status = quorResizeCreate(&resizer, src->width, src->height, dst->width, dst->height, factor * 1.01, 0.0f,
                                  0.0f, imported, &resized);
    /* The exporter gets hostFormat by address, a local copy, so src->format itself is never passed
       to be written. */
    if (status == QUOR_OK) status = quorExportToHostCreate(&exporter, &hostFormat, resized);
    /* The stages are linked through the buffers: the importer's buffer feeds the resizer, and the
       resizer's output feeds the exporter. The copies then run import, stretch and export in that
       order with the same sizes. */
    if (status == QUOR_OK)
        status = quorImportFromHostCopy(importer, src->pixels, src->width, (uint32_t)src->pitch, src->height);
    if (status == QUOR_OK)
        status = quorResizeTransformStretch(resizer, QUOR_LANCZOS, src->width, src->height, dst->width, dst->height);
    if (status == QUOR_OK)
        status = quorExportToHostCopy(exporter, dst->pixels, dst->width, (uint32_t)dst->pitch, dst->height, NULL);
    /* Destroyed in the reverse order of creation. */
    if (exporter != NULL) quorExportToHostDestroy(exporter);
    if (resizer != NULL) quorResizeDestroy(resizer);
    if (importer != NULL) quorImportFromHostDestroy(importer);
    return status;
}

static void* work(void* argument)
{
    Worker* worker = argument;
    const Job* job = worker->job;
    /* Takes the expected image's format, width, height and pitch; only pixels is replaced with
       this thread's own buffer. */
    quorHostImage_t result = job->expected;
    const size_t bytes = result.pitch * result.height;
    int round = 0;

    if (quorHostAlloc(bytes, &result.pixels) != QUOR_OK) {
        snprintf(worker->reason, sizeof worker->reason, "quorHostAlloc: %s", quorGetLastError());
        worker->failures = kRounds;
        return NULL;
    }
    for (round = 0; round < kRounds; ++round) {
        /* Zeroed each round so that a call that writes nothing cannot pass by leaving the previous
           round's correct bytes in place. */
        memset(result.pixels, 0, bytes);
        if (quorResizeHostImage(&job->source, &result) != QUOR_OK) {
            snprintf(worker->reason, sizeof worker->reason, "quorResizeHostImage: %s", quorGetLastError());
            ++worker->failures;
        } else if (memcmp(result.pixels, job->expected.pixels, bytes) != 0) {
            snprintf(worker->reason, sizeof worker->reason, "the bytes differ from the chain's");
            ++worker->failures;
        }
    }
    quorHostFree(result.pixels);
    return NULL;
}

/* A gradient in every sample, so that the filter has work to do. */
static void fill(const quorHostImage_t* image, uint32_t bytesPerSample, uint32_t channels)
{
    /* x counts samples across a row (width times channels) and c the bytes of one sample. For
       example, with 2-byte samples, sample x = 5 of row y = 2 gets bytes 41 and 132 (5·7 + 2·3,
       plus 91 for c = 1). */
    uint32_t x = 0, y = 0, c = 0;
    for (y = 0; y < image->height; ++y)
        for (x = 0; x < image->width * channels; ++x)
            for (c = 0; c < bytesPerSample; ++c)
                ((uint8_t*)image->pixels)[y * image->pitch + x * bytesPerSample + c] =
                    (uint8_t)((x * 7 + y * 3 + c * 91) & 0xFF);
}

/* Returns 0 on success and 1 on any failure; once the source buffer exists, every path frees what
   was allocated. */
static int runFormat(quorSurfaceFormat_t format)
{
    quorSurfaceFormatInfo_t info;
    Job job;
    Worker workers[kThreads];
    uint32_t width = 0, height = 0;
    quorStatus_t status = QUOR_OK;
    int failures = 0, i = 0;

    if ((status = quorGetSurfaceFormatInfo(format, &info)) != QUOR_OK) return report("quorGetSurfaceFormatInfo", status);
    if ((status = quorResizeGetOutputSize(kWidth, kHeight, kResizedWidth, 0, &width, &height)) != QUOR_OK)
        return report("quorResizeGetOutputSize", status);

    job.source.format = format;
    job.source.width = kWidth;
    job.source.height = kHeight;
    /* Rows are packed with no padding, so the pitch is the width times bytes per pixel. */
    job.source.pitch = (size_t)kWidth * info.bytesPerPixel;
    job.expected.format = format;
    job.expected.width = width;
    job.expected.height = height;
    job.expected.pitch = (size_t)width * info.bytesPerPixel;
    if ((status = quorHostAlloc(job.source.pitch * kHeight, &job.source.pixels)) != QUOR_OK)
        return report("quorHostAlloc", status);
    if ((status = quorHostAlloc(job.expected.pitch * height, &job.expected.pixels)) != QUOR_OK) {
        quorHostFree(job.source.pixels);
        return report("quorHostAlloc", status);
    }
    fill(&job.source, info.bytesPerSample, info.channels);

    /* The reference is computed before any thread is created, so the threads only ever read job. */
    status = resizeWithChain(&job.source, &job.expected);
    if (status != QUOR_OK) {
        failures = report("the chain", status);
    } else {
        /* All threads are created before any is joined, so all eight resize at the same time. */
        for (i = 0; i < kThreads; ++i) {
            workers[i].job = &job;
            workers[i].failures = 0;
            workers[i].reason[0] = '\0';
            pthread_create(&workers[i].thread, NULL, work, &workers[i]);
        }
        /* Each worker's failures and reason are read only after that worker's thread has been
           joined. */
        for (i = 0; i < kThreads; ++i) {
            pthread_join(workers[i].thread, NULL);
            if (workers[i].failures != 0) {
                fprintf(stderr, "resize_threads: %s, thread %d: %d of %d calls failed (%s)\n", info.name, i,
                        workers[i].failures, kRounds, workers[i].reason);
                failures = 1;
            }
        }
        printf("resize_threads: %s %dx%d -> %ux%u from %d threads x %d calls: %s\n", info.name, kWidth, kHeight,
               (unsigned)width, (unsigned)height, kThreads, kRounds, failures ? "DIFFERENT" : "the chain's bytes");
    }
    quorHostFree(job.expected.pixels);
    quorHostFree(job.source.pixels);
    return failures;
}

int main(void)
{
    int major = 0, minor = 0, patch = 0;
    uint32_t width = 0, height = 0;
    quorStatus_t status = QUOR_OK;
    int failures = 0;

    quorGetVersion(&major, &minor, &patch);
    /* Only major and minor must match; a different patch number is accepted and is shown in the
       message below. */
    if (major != QUOR_VERSION_MAJOR || minor != QUOR_VERSION_MINOR) {
        fprintf(stderr, "resize_threads: built for SDK %d.%d, running with %d.%d.%d\n", QUOR_VERSION_MAJOR,
                QUOR_VERSION_MINOR, major, minor, patch);
        return 1;
    }
    if ((status = quorInit(1u, 0)) != QUOR_OK) return report("quorInit", status);

    /* A refusal says why. */
    status = quorResizeGetOutputSize(kWidth, kHeight, kResizedWidth, 70000, &width, &height);
    /* Both the status and the exact message text must match; otherwise the program exits with 1
       before any format is run. */
    if (status != QUOR_INVALID_SIZE ||
        strcmp(quorGetLastError(), "output height 70000 is above the maximum of 65535") != 0) {
        fprintf(stderr, "resize_threads: a height of 70000 gave %s (%s)\n", quorGetStatusName(status),
                quorGetLastError());
        return 1;
    }
    printf("resize_threads: SDK %d.%d.%d; a height of 70000 is refused: %s: %s (%s)\n", major, minor, patch,
           quorGetStatusName(status), quorGetLastError(), quorGetErrorString(status));

    /* The results are ORed together so the second format still runs when the first one fails. */
    failures |= runFormat(QUOR_RGB8);
    failures |= runFormat(QUOR_I16);
    return failures ? 1 : 0;
}
