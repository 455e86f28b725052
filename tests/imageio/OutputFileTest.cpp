// Output files replace their destination only when complete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "imageio/OutputFile.h"
#include "imageio/TestFiles.h"

namespace {

using quor_test::TempDir;

TEST(OutputFile, UncommittedWriteLeavesTheEarlierFileAndNoLeftovers)
{
    TempDir dir;
    quor_test::writeFile(dir.file("out.ppm"), "earlier");
    {
        quor_io::OutputFile file(dir.file("out.ppm"));
        ASSERT_TRUE(file.isOpen());
        EXPECT_TRUE(file.write("half", 4));
    }
    EXPECT_EQ(quor_test::readFile(dir.file("out.ppm")), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(OutputFile, CommitReplacesTheFileWithTheUsualMode)
{
    TempDir dir;
    quor_test::writeFile(dir.file("out.ppm"), "earlier");
    quor_io::OutputFile file(dir.file("out.ppm"));
    ASSERT_TRUE(file.write("new ", 4));
    ASSERT_TRUE(file.write("image", 5));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(quor_test::readFile(dir.file("out.ppm")), "new image");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    const mode_t mask = umask(0);
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(dir.file("out.ppm").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

bool writeWhole(const std::string& path, const std::string& contents)
{
    quor_io::OutputFile file(path);
    return file.write(contents.data(), contents.size()) && file.commit();
}

TEST(OutputFile, ReplacingKeepsThePermissionsOfTheFileReplaced)
{
    TempDir dir;
    quor_test::writeFile(dir.file("out.ppm"), "earlier");
    ASSERT_EQ(chmod(dir.file("out.ppm").c_str(), 0640), 0);
    ASSERT_TRUE(writeWhole(dir.file("out.ppm"), "new"));
    struct stat status {};
    ASSERT_EQ(stat(dir.file("out.ppm").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(quor_test::readFile(dir.file("out.ppm")), "new");
}

TEST(OutputFile, WritesThroughSymbolicLinksToTheirTarget)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    quor_test::writeFile(dir.file("real/target.ppm"), "earlier");
    std::filesystem::create_symlink("real/target.ppm", dir.path() / "link.ppm");
    std::filesystem::create_symlink("link.ppm", dir.path() / "chain.ppm");
    std::filesystem::create_symlink("real/new.ppm", dir.path() / "dangling.ppm");

    ASSERT_TRUE(writeWhole(dir.file("chain.ppm"), "through two links"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "chain.ppm"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.ppm"));
    EXPECT_EQ(quor_test::readFile(dir.file("real/target.ppm")), "through two links");

    // A link to a file not yet there creates the file it names.
    ASSERT_TRUE(writeWhole(dir.file("dangling.ppm"), "created"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling.ppm"));
    EXPECT_EQ(quor_test::readFile(dir.file("real/new.ppm")), "created");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 2);
}

TEST(OutputFile, NamesUpToTheFileNameLimitCanBeWritten)
{
    TempDir dir;
    for (size_t length : {249u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".ppm";
        ASSERT_TRUE(writeWhole(dir.file(name), "image"));
        EXPECT_EQ(quor_test::readFile(dir.file(name)), "image");
        std::filesystem::remove(dir.file(name));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(OutputFile, FolderThatDoesNotExistFails)
{
    TempDir dir;
    quor_io::OutputFile file(dir.file("none/out.ppm"));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_FALSE(file.commit());
}

}  // namespace
