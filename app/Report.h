// The program's report: the device report, the lines of each image and the
// summary, on the standard output unless the result goes there. Every report
// line goes through report(), so that -quiet silences all of them in one
// place; warnings and failures go to stderr and are never silenced.
#pragma once

#include <cstdio>

namespace quor_app {

// Where report lines go; stdout until set. Set at start-up, before any line.
void setReportStream(std::FILE* stream);

// Whether report lines are dropped; false until set.
void setQuietReport(bool quiet);
bool quietReport();

// printf to the report stream, unless the report is quiet.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quor_app
