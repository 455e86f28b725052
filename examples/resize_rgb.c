/* resize_rgb: the SDK's processing chain on an in-memory image.
 *
 * Builds a 128 x 96 RGB8 image of one colour, imports it into the device,
 * halves it with the Lanczos resize (the height follows the width), exports
 * the 64 x 48 result into host memory and checks that the colour survived.
 * Every call's status is checked; on a failure the program names the call and
 * the status, frees what it created and exits with 1. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <quorsdk.h>

enum { kWidth = 128, kHeight = 96, kResizedWidth = 64, kChannels = 3 };

static const uint8_t kColour[kChannels] = {200, 120, 40};

/* Runs one SDK call; on failure reports it and leaves through `done`. */
#define CHECK(call)                                                              \
    do {                                                                         \
        status = (call);                                                         \
        if (status != QUOR_OK) {                                                 \
            fprintf(stderr, "resize_rgb: %s failed with status %d\n", #call,    \
                    (int)status);                                                \
            goto done;                                                           \
        }                                                                        \
    } while (0)

int main(void)
{
    quorStatus_t status = QUOR_OK;
    quorImportFromHostHandle_t importer = NULL;
    quorResizeHandle_t resizer = NULL;
    quorExportToHostHandle_t exporter = NULL;
    quorDeviceSurfaceBufferHandle_t imported = NULL;
    quorDeviceSurfaceBufferHandle_t resized = NULL;
    quorSurfaceFormat_t hostFormat = QUOR_RGB8;
    uint32_t resizedHeight = 0;
    uint8_t* source = malloc((size_t)kWidth * kHeight * kChannels);
    uint8_t* result = malloc((size_t)kResizedWidth * kHeight * kChannels);
    int matches = 1;
    size_t i = 0;

    if (source == NULL || result == NULL) {
        fprintf(stderr, "resize_rgb: out of memory\n");
        free(source);
        free(result);
        return 1;
    }
    for (i = 0; i < (size_t)kWidth * kHeight; ++i) {
        source[i * kChannels + 0] = kColour[0];
        source[i * kChannels + 1] = kColour[1];
        source[i * kChannels + 2] = kColour[2];
    }

    CHECK(quorInit(1u, 0)); /* device 0 */
    /* The chain: each component's output buffer is the next one's source. */
    CHECK(quorImportFromHostCreate(&importer, QUOR_RGB8, kWidth, kHeight, &imported));
    CHECK(quorResizeCreate(&resizer, kWidth, kHeight, kResizedWidth, kHeight, 2.0, 0.0f, 0.0f, imported, &resized));
    CHECK(quorExportToHostCreate(&exporter, &hostFormat, resized));
    if (hostFormat != QUOR_RGB8) {
        fprintf(stderr, "resize_rgb: the export writes format %d, not RGB8\n", (int)hostFormat);
        status = QUOR_UNSUPPORTED_SURFACE;
        goto done;
    }

    CHECK(quorImportFromHostCopy(importer, source, kWidth, kWidth * kChannels, kHeight));
    CHECK(quorResizeTransform(resizer, QUOR_LANCZOS, kWidth, kHeight, kResizedWidth, &resizedHeight));
    /* Copy returns when the rows are in host memory; the source may change from here. */
    CHECK(quorExportToHostCopy(exporter, result, kResizedWidth, kResizedWidth * kChannels, resizedHeight, NULL));

    /* The Lanczos weights sum to one: a single colour comes out unchanged. */
    for (i = 0; i < (size_t)kResizedWidth * resizedHeight * kChannels; ++i)
        if (result[i] != kColour[i % kChannels]) matches = 0;
    printf("resize_rgb: %dx%d -> %dx%u, colour %s\n", kWidth, kHeight, kResizedWidth, (unsigned)resizedHeight,
           matches ? "kept" : "CHANGED");
    if (!matches) status = QUOR_EXECUTION_FAILURE;

done:
    /* Destroy whatever was created, the readers of a buffer before its owner;
     * the first failure decides the exit code. */
    {
        const quorStatus_t destroyed[3] = {
            resizer != NULL ? quorResizeDestroy(resizer) : QUOR_OK,
            exporter != NULL ? quorExportToHostDestroy(exporter) : QUOR_OK,
            importer != NULL ? quorImportFromHostDestroy(importer) : QUOR_OK,
        };
        for (i = 0; i < 3; ++i) {
            if (destroyed[i] != QUOR_OK) {
                fprintf(stderr, "resize_rgb: a destroy failed with status %d\n", (int)destroyed[i]);
                if (status == QUOR_OK) status = destroyed[i];
            }
        }
    }
    free(source);
    free(result);
    return status == QUOR_OK ? 0 : 1;
}
