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
    (void)parameters;
    (void)type;
    return quorImportFromHostCreate(&importer, format, 64u, 64u, &buffer);
}
