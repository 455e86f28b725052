// The status table: every status's name, what the trace log writes for it
// and the sentence that explains it, in one place.
#pragma once

#include "quorsdk.h"

namespace quor {

// "QUOR_OK", "QUOR_INVALID_SIZE", ...; "other" for values the trace does not name.
const char* statusTraceName(int status);
// The enumerator's name; "QUOR_UNKNOWN_STATUS" outside the enumeration.
const char* statusName(int status);
// One plain lower-case sentence without a final period.
const char* statusSentence(int status);

}  // namespace quor
