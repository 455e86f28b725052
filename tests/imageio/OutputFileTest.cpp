// Output files replace their destination only when complete.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <algorithm>

#include "imageio/FileMessages.h"
#include "imageio/OutputFile.h"
#include "imageio/TestFiles.h"

namespace {

using quor_test::TempDir;

// Dropping an uncommitted output must leave the earlier contents untouched and remove the bytes
// written so far. Counting one entry in the directory shows nothing was left beside out.ppm.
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
    // std::distance over a directory_iterator counts the entries in the folder. An end iterator
    // built from {} stops the count at the last entry.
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

    // The umask can only be read by setting it, so it is set to 0 and then put straight back. A
    // new file then gets 0666 without the masked bits; with umask 022 that is 0644.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(dir.file("out.ppm").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

// Returns true only when both the write and the commit succeed. If the write fails, && skips
// commit() and the destructor discards the output, as the first test shows.
bool writeWhole(const std::string& path, const std::string& contents)
{
    quor_io::OutputFile file(path);
    return file.write(contents.data(), contents.size()) && file.commit();
}

TEST(OutputFile, ReplacingKeepsThePermissionsOfTheFileReplaced)
{
    TempDir dir;
    quor_test::writeFile(dir.file("out.ppm"), "earlier");
    // 0640 differs from the 0644 that the common umask 022 would give, so finding it afterwards
    // shows the mode came from the file that was replaced.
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
    // Symlink targets are relative to the link's own folder. chain.ppm leads to link.ppm, which
    // leads to real/target.ppm, so the write follows two hops.
    std::filesystem::create_symlink("real/target.ppm", dir.path() / "link.ppm");
    std::filesystem::create_symlink("link.ppm", dir.path() / "chain.ppm");
    std::filesystem::create_symlink("real/new.ppm", dir.path() / "dangling.ppm");

    ASSERT_TRUE(writeWhole(dir.file("chain.ppm"), "through two links"));
    // Both links must still be links afterwards: the replacement happens at the final target, not
    // at the name that was given.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "chain.ppm"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.ppm"));
    EXPECT_EQ(quor_test::readFile(dir.file("real/target.ppm")), "through two links");

    // A link to a file not yet there creates the file it names.
    ASSERT_TRUE(writeWhole(dir.file("dangling.ppm"), "created"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling.ppm"));
    EXPECT_EQ(quor_test::readFile(dir.file("real/new.ppm")), "created");
    // real/ holds only target.ppm and new.ppm, so no temporary file is left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 2);
}

TEST(OutputFile, NamesUpToTheFileNameLimitCanBeWritten)
{
    TempDir dir;
    // Each length includes the four characters of ".ppm", so 255 gives a name exactly at the
    // common 255-byte limit for a single path component.
    for (size_t length : {249u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".ppm";
        ASSERT_TRUE(writeWhole(dir.file(name), "image"));
        EXPECT_EQ(quor_test::readFile(dir.file(name)), "image");
        std::filesystem::remove(dir.file(name));
    }
    // Each file is removed after its round, so an empty folder shows no temporary file was left
    // for any of the lengths.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A null device of the test's own where it may be made (as root, where a
// regression would otherwise replace the system's), the system's otherwise.
std::string nullDevice(const TempDir& dir)
{
    // Making a character device with mknod needs privilege, so other users get the system's
    // device. A failed mknod returns "", which the test turns into a skip.
    if (geteuid() != 0) return "/dev/null";
    const std::string path = dir.file("null");
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? path : "";
}

TEST(OutputFile, DevicesAreWrittenIntoAndStayDevices)
{
    TempDir dir;
    const std::string device = nullDevice(dir);
    if (device.empty()) GTEST_SKIP() << "no null device can be made here";
    // The link checks that a device reached through a symlink is written into as well.
    std::filesystem::create_symlink(device, dir.path() / "out.ppm");

    for (const std::string& path : {device, dir.file("out.ppm")}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(writeWhole(path, "image"));
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        // Unchanged device numbers show the node was written in place and not replaced by a
        // regular file of the same name.
        EXPECT_EQ(status.st_rdev, makedev(1, 3));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "out.ppm"));
    // Nothing beside the link and the device: no temporary file was made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), device == "/dev/null" ? 1 : 2);
}

TEST(OutputFile, FifoIsWrittenIntoForItsReader)
{
    TempDir dir;
    const std::string fifo = dir.file("out.ppm");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader: this one is there first, and the image fits the
    // FIFO's buffer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The output has to open the FIFO itself and write into it. Renaming a file over the FIFO
    // would remove it, and the reader would get nothing.
    ASSERT_TRUE(writeWhole(fifo, "streamed image"));
    std::string received(64, '\0');
    const ssize_t count = read(reader, received.data(), received.size());
    close(reader);
    // read returns -1 on failure. Clamping it to 0 makes the compared text empty instead of
    // passing the whole 64-byte buffer to substr.
    EXPECT_EQ(received.substr(0, static_cast<size_t>(std::max<ssize_t>(count, 0))), "streamed image");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(OutputFile, OtherFilesThatAreNotRegularAreRefused)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.ppm");
    const std::string socketPath = dir.file("socket.ppm");
    // bind creates the socket file at socketPath. sun_path must hold the path and its terminating
    // zero, hence the ASSERT_LT and the copy of size() + 1 bytes.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    for (const char* name : {"folder.ppm", "socket.ppm"}) {
        SCOPED_TRACE(name);
        const std::filesystem::file_status before = std::filesystem::status(dir.path() / name);
        std::string messages;
        {
            // The capture collects messages only while it exists. The inner braces end both it and
            // the OutputFile before the messages are compared.
            const quor_io::MessageCapture capture(messages);
            quor_io::OutputFile file(dir.file(name));
            EXPECT_FALSE(file.isOpen());
            EXPECT_FALSE(file.write("x", 1));
            EXPECT_FALSE(file.commit());
        }
        EXPECT_EQ(messages, "Output " + dir.file(name) +
                                " is neither a regular file, a FIFO nor a device: it is not replaced\n");
        // Comparing the type before and after shows the folder and the socket were left as they
        // were.
        EXPECT_EQ(std::filesystem::status(dir.path() / name).type(), before.type());
    }
    close(listener);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(OutputFile, TemporaryFilesOfOpenOutputsCanBeRemovedAtOnce)
{
    TempDir dir;
    quor_test::writeFile(dir.file("a.ppm"), "earlier");
    {
        quor_io::OutputFile first(dir.file("a.ppm"));
        quor_io::OutputFile second(dir.file("b.ppm"));
        ASSERT_TRUE(first.write("half", 4));
        ASSERT_TRUE(second.write("half", 4));
        // Three entries: a.ppm plus one temporary for each open output, since b.ppm does not exist
        // yet.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
        // Every open output's temporary is deleted at once and a.ppm stays. The destructors at the
        // closing brace then have nothing left to remove.
        quor_io::removeTemporaryFiles();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
    // Outputs committed or discarded give their entries back: more of them than the table holds
    // leave room for the next one.
    for (int round = 0; round < 40; ++round) ASSERT_TRUE(writeWhole(dir.file("b.ppm"), "whole"));
    {
        // After 40 finished outputs, a new one must still open and be tracked, so that
        // removeTemporaryFiles deletes its temporary too.
        quor_io::OutputFile third(dir.file("c.ppm"));
        ASSERT_TRUE(third.isOpen());
        quor_io::removeTemporaryFiles();
    }
    EXPECT_EQ(quor_test::readFile(dir.file("a.ppm")), "earlier");
    EXPECT_EQ(quor_test::readFile(dir.file("b.ppm")), "whole");
    // Only a.ppm and b.ppm remain: c.ppm was never committed and its temporary is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(OutputFile, FolderThatDoesNotExistFails)
{
    TempDir dir;
    // A missing parent folder makes the constructor fail, and every later write or commit keeps
    // returning false.
    quor_io::OutputFile file(dir.file("none/out.ppm"));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_FALSE(file.commit());
}

}  // namespace
