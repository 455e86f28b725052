// Output files replace their destination only when complete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/imageio/OutputFile.h"
#include "app/imageio/TestFiles.h"

namespace {

using quor_test::TempDir;

TEST(OutputFile, UncommittedWriteLeavesTheEarlierFileAndNoLeftovers)
{
    TempDir dir;
    quor_test::writeFile(dir.file("out.ppm"), "earlier");
    {
        // The data is written but never committed, so destroying the object at the end of the
        // scope must discard it.
        quor_app::OutputFile file(dir.file("out.ppm"));
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(file.write("half", 4));
    }
    EXPECT_EQ(quor_test::readFile(dir.file("out.ppm")), "earlier");
    // There is one entry only: no temporary file is left beside the destination.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(OutputFile, CommitReplacesTheFileWithTheUsualMode)
{
    TempDir dir;
    quor_test::writeFile(dir.file("out.ppm"), "earlier");
    quor_app::OutputFile file(dir.file("out.ppm"));
    ASSERT_TRUE(file.write("new ", 4));
    ASSERT_TRUE(file.write("image", 5));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(quor_test::readFile(dir.file("out.ppm")), "new image");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // The umask can only be read by setting it, so it is set to 0 and restored at once. The
    // committed file must have 0666 minus the mask, like any newly created file.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(dir.file("out.ppm").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST(OutputFile, FolderThatDoesNotExistFails)
{
    TempDir dir;
    // A missing folder makes the open fail, and both write and commit then return false.
    quor_app::OutputFile file(dir.file("none/out.ppm"));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_FALSE(file.commit());
}

}  // namespace
