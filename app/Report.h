// The program's report on the standard output: the device report, the lines
// of each image and the summary. Every report line goes through report(), so
// that -quiet silences all of them in one place; warnings and failures go to
// stderr and are never silenced.
#pragma once

namespace quor_app {

// Whether report lines are dropped; false until set.
void setQuietReport(bool quiet);
bool quietReport();

// printf to the standard output, unless the report is quiet.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quor_app
