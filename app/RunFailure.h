// The one line that says why a run failed or an image of a folder was
// skipped: the image, the step, the status and, where it helps, the reason in
// the user's terms.
#pragma once

#include <string>

#include "quorsdk.h"

namespace quor_app {

enum class RunStep { Load, Components, Import, Resize, Export, Save };

struct StepFailure {
    std::string image;  // the input image (or folder mask) the step worked on
    RunStep step = RunStep::Load;
    quorStatus_t status = QUOR_OK;
    std::string reason;  // empty: the status's own message
};

// "Run failed at the <step> step for <image>: <STATUS> (<reason>)" on stderr.
void reportRunFailure(const StepFailure& failure);

// "Skipped <image> at the <step> step: <STATUS> (<reason>)\n".
std::string skippedImageLine(const StepFailure& failure);
// The skipped-image line on stderr.
void reportSkippedImage(const StepFailure& failure);

// Why loading path failed with status: the file is missing or unreadable, or
// its content was refused.
std::string loadFailureReason(const std::string& path, quorStatus_t status);

// Why saving to path failed with status: a missing folder, or the writer's refusal.
std::string saveFailureReason(const std::string& path, quorStatus_t status);

}  // namespace quor_app
