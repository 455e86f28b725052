/*
 * Tests the path checks a batch run makes before writing: whether two names are one file, which
 * output of a pattern would overwrite an input, which two outputs share a file, and the creation
 * of output folders. The fixture gives each test a fresh temporary folder holding in/1.ppm,
 * in/2.ppm and in/b.ppm, and deletes it afterwards. The cases therefore see only those files and
 * whatever the test itself adds.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/BatchPaths.h"

using quor_app::findOutputOverInput;
using quor_app::OutputOverInput;
using quor_app::sameFile;
using quor_app::prepareOutputFolders;
using quor_app::findSharedOutput;
using quor_app::SharedOutput;

namespace {

class BatchPaths : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the trailing XXXXXX in place, which is why the writable data() is
        // passed. A null result fails SetUp fatally, and the test body is then not run.
        std::string pattern = testing::TempDir() + "quor_paths_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
        std::filesystem::create_directory(dir_ + "in");
        // Each input is a real, non-empty file, so the cases that name them compare existing files
        // rather than places where files would be created.
        for (const char* name : {"in/1.ppm", "in/2.ppm", "in/b.ppm"}) std::ofstream(dir_ + name) << name;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return dir_ + name; }

    std::string dir_;
};

}  // namespace

TEST_F(BatchPaths, SameFileByIdentityOrByPlace)
{
    // The relative target is resolved from the link's own folder, dir_, so link leads to in/1.ppm.
    std::filesystem::create_symlink("in/1.ppm", path("link"));
    std::filesystem::create_hard_link(path("in/1.ppm"), path("hard"));
    EXPECT_TRUE(sameFile(path("in/1.ppm"), path("in/../in/./1.ppm")));
    EXPECT_TRUE(sameFile(path("in/1.ppm"), path("link")));
    EXPECT_TRUE(sameFile(path("hard"), path("in/1.ppm")));
    EXPECT_FALSE(sameFile(path("in/1.ppm"), path("in/2.ppm")));
    // Files yet to be written are compared by where they would be created.
    EXPECT_TRUE(sameFile(path("new.txt"), path("in/../new.txt")));
    EXPECT_FALSE(sameFile(path("new.txt"), path("in/new.txt")));
    EXPECT_FALSE(sameFile(path("in/1.ppm"), path("in/1.ppm.new")));
}

TEST_F(BatchPaths, FindsTheFirstOutputThatIsAnInput)
{
    const std::vector<std::string> inputs = {path("in/1.ppm"), path("in/2.ppm"), path("in/b.ppm")};
    struct Case {
        std::string pattern;
        std::optional<size_t> output;  // the output that is in/1.ppm, input 0
    };
    const Case cases[] = {
        {path("in/*.ppm"), 1},          // out 0 is new, out 1 is the first input
        {path("in/../in/*.ppm"), 1},
        {path("in/out_*.ppm"), std::nullopt},
        {path("*.ppm"), std::nullopt},
        {path("in/1.ppm"), 0},          // without a star every output is that one input
        {path("in/%s.ppm"), 0},         // each input's own name
        {path("in/%s_*.ppm"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // output is the index of the first output that lands on an input, and input is the index
        // of that input. Every clash in these cases is with input 0, in/1.ppm.
        const std::optional<OutputOverInput> clash = findOutputOverInput(inputs, c.pattern);
        ASSERT_EQ(clash.has_value(), c.output.has_value());
        if (!clash) continue;
        EXPECT_EQ(clash->output, *c.output);
        EXPECT_EQ(clash->input, 0u);
    }
    // An empty input list has nothing to overwrite.
    EXPECT_FALSE(findOutputOverInput({}, path("in/*.ppm")).has_value());
}

TEST(SharedOutputs, FindsTheFirstTwoImagesWrittenToOneFile)
{
    struct Case {
        std::vector<std::string> outputs;
        std::optional<SharedOutput> expected;
    };
    // These paths are relative and never created. The pair reported is the one whose second member
    // comes earliest: in the third case, b at 1 and 2 is found before a at 0 and 3. Names that
    // differ only in letter case count as different files.
    const Case cases[] = {
        {{"out/a.jpg", "out/b.jpg", "out/c.jpg"}, std::nullopt},
        {{"out/a.jpg", "out/b.jpg", "out/a.jpg"}, SharedOutput{0, 2}},
        {{"out/a.jpg", "out/b.jpg", "out/./b.jpg", "out/a.jpg"}, SharedOutput{1, 2}},
        {{"out/x/../a.jpg", "out/a.jpg"}, SharedOutput{0, 1}},
        {{"out/a.jpg", "out/A.jpg"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<SharedOutput> shared = findSharedOutput(c.outputs);
        ASSERT_EQ(shared.has_value(), c.expected.has_value()) << testing::PrintToString(c.outputs);
        if (!shared) continue;
        EXPECT_EQ(shared->first, c.expected->first);
        EXPECT_EQ(shared->second, c.expected->second);
    }
}

TEST_F(BatchPaths, OutputFoldersAreCreatedOrNamed)
{
    std::ofstream(path("plain")) << "a file, not a folder";
    struct Case {
        std::vector<std::string> outputs;
        std::optional<std::string> refused;
        std::vector<std::string> created;
    };
    // prepareOutputFolders returns no value when every output's folder exists or was made, and
    // otherwise returns the folder it could not make. Here plain is a file, so plain/sub cannot be
    // made.
    const Case cases[] = {
        {{path("in/a.ppm"), path("in/b.ppm")}, std::nullopt, {}},
        {{path("new/deeper/a.ppm"), path("other/b.ppm")}, std::nullopt, {"new/deeper", "other"}},
        {{path("made/a.ppm"), path("plain/sub/b.ppm")}, path("plain/sub"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs.back());
        EXPECT_EQ(prepareOutputFolders(c.outputs), c.refused);
        for (const std::string& folder : c.created) EXPECT_TRUE(std::filesystem::is_directory(path(folder))) << folder;
    }
}
