/* The public header in a C99 unit: every declaration and a call through each
 * kind of handle must compile without warnings. */
#include <stddef.h>

#include "quorsdk.h"

quorStatus_t quorHeaderC99Check(void);

quorStatus_t quorHeaderC99Check(void)
{
    quorImportFromHostHandle_t importer = NULL;
    quorDeviceSurfaceBufferHandle_t buffer = NULL;
    quorExportParameters_t parameters = {QUOR_CONVERT_BGR};
    quorResizeType_t type = QUOR_LANCZOS;
    quorSurfaceFormat_t format = QUOR_RGB16_PLANAR;
    quorHostImage_t image = {QUOR_RGB8, 64u, 64u, 192u, NULL};
    quorSurfaceFormatInfo_t info = {NULL, 0u, 0u, 0u, 0u, 0u};
    (void)parameters;
    (void)type;
    (void)image;
    if (quorGetSurfaceFormatInfo(format, &info) != QUOR_OK) return quorResizeHostImage(&image, &image);
    return quorImportFromHostCreate(&importer, format, 64u, 64u, &buffer);
}
