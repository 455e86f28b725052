// Opens the program's trace log on a fresh file for one test and reads back
// what was written.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/TraceLog.h"
#include "support/ReadFile.h"
#include "quorsdk.h"

namespace quor_test {

class TraceCapture {
public:
    // Test programs run side by side: the name carries the process id.
    TraceCapture()
        : path_(testing::TempDir() + "trace_" + std::to_string(getpid()) + "_" + std::to_string(counter()++) + ".txt")
    {
        EXPECT_EQ(quorTraceOpen(path_.c_str()), QUOR_OK);
        quor::traceLog().flush();  // the header lines form a block of their own
        headerSize_ = readFile(path_).size();
    }
    ~TraceCapture()
    {
        quorTraceClose();
        std::remove(path_.c_str());
    }

    // What was written after the header block, the calling thread's pending lines flushed.
    std::string text()
    {
        quor::traceLog().flush();
        return readFile(path_).substr(headerSize_);
    }

    // The lines of text(), without the "thread id" lines and the empty lines closing each block.
    std::vector<std::string> lines()
    {
        std::vector<std::string> result;
        std::istringstream in(text());
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line.rfind("thread id: ", 0) == 0) continue;
            result.push_back(line);
        }
        return result;
    }

private:
    static int& counter()
    {
        static int value = 0;
        return value;
    }

    std::string path_;
    size_t headerSize_ = 0;
};

}  // namespace quor_test
