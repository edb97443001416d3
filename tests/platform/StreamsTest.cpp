#include "platform/Streams.h"

#include "ReturnsWithin.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvelo;

namespace {
// CTest runs each test as its own process, in parallel: one file per test.
std::string tempFile(const char* suffix) {
    return ::testing::TempDir() + "kvelo_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
}
} // namespace

TEST(Streams, MemoryStreamSeekAndReadSemantics) {
    TMemoryStream s;
    s.WriteI32(-2);
    s.WriteU16(0xBEEF);
    s.WriteDouble(38013.5);
    s.WriteCountedString("abc");
    EXPECT_EQ(s.Size(), 4 + 2 + 8 + 5);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadI32(), -2);
    EXPECT_EQ(s.ReadU16(), 0xBEEF);
    EXPECT_EQ(s.ReadDouble(), 38013.5);
    EXPECT_EQ(s.ReadCountedString(), "abc");
    // At and past the end reads return 0 bytes; fixed-size reads throw.
    char c;
    EXPECT_EQ(s.Read(&c, 1), 0u);
    EXPECT_EQ(s.Seek(100, SeekOrigin::Beginning), 100);
    EXPECT_EQ(s.Read(&c, 1), 0u);
    EXPECT_THROW(s.ReadU8(), EReadError);
    EXPECT_EQ(s.Seek(-1, SeekOrigin::End), s.Size() - 1);
    EXPECT_THROW(s.Seek(-1, SeekOrigin::Beginning), EStreamError);
    // Writing past the end fills the gap with zeros.
    s.SetPosition(s.Size() + 2);
    s.WriteU8(7);
    EXPECT_EQ(s.Size(), 22);
}

TEST(Streams, CountedStringLongerThanTheDataIsAnErrorNotAnAllocation) {
    TMemoryStream s;
    s.WriteU16(0xFFFF);
    s.WriteBytes("short");
    s.SetPosition(0);
    EXPECT_THROW(s.ReadCountedString(), EReadError);
}

TEST(Streams, ByteViewReadsOnlyItsRange) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    TByteViewStream s(bytes, 3);
    uint8_t out[4] = {};
    EXPECT_EQ(s.Read(out, 4), 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(s.Write(out, 1), 0u);
}

TEST(Streams, MappedFileStreamAndAtomicWrite) {
    const std::string path = tempFile(".bin");
    const std::string content = "SGK1 mapped";
    WriteFileAtomic(path, content.data(), content.size());
    TFileStream f(path);
    EXPECT_EQ(f.Size(), static_cast<int64_t>(content.size()));
    EXPECT_EQ(f.ReadBytes(4), "SGK1");
    f.SetPosition(5);
    EXPECT_EQ(f.ReadBytes(6), "mapped");
    EXPECT_THROW(f.ReadBytes(1), EReadError);
    std::remove(path.c_str());
    EXPECT_THROW(TFileStream("/nonexistent/kvelo"), EStreamError);
    EXPECT_THROW(TFileStream("/tmp"), EStreamError); // a folder is not a file
}

TEST(Streams, EmptyFileMapsToAnEmptyStream) {
    const std::string path = tempFile(".bin");
    std::ofstream(path).close();
    TFileStream f(path);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_THROW(f.ReadU8(), EReadError);
    std::remove(path.c_str());
}

// A named pipe in place of a base, companion or settings file: nobody ever
// writes to it, so waiting for a writer would stall the program for good.
TEST(Streams, ANamedPipeIsRefusedAtOnceInsteadOfWaitedOn) {
    const std::string path = tempFile(".fifo");
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::pair<const char*, std::function<void()>> readers[] = {
        {"TFileStream", [&] { EXPECT_THROW(TFileStream{path}, EStreamError); }},
        {"ReadWholeFile", [&] { EXPECT_THROW(ReadWholeFile(path), EStreamError); }},
    };
    for (const auto& [name, read] : readers)
        EXPECT_TRUE(kvelo::testing::ReturnsWithin(read, 5)) << name;
    std::remove(path.c_str());
}

// Whatever waits in the folder beforehand (a link at the old predictable
// temporary name, a link at the path itself) is never written through.
TEST(Streams, AtomicWriteNeverWritesThroughLinks) {
    const std::string path = tempFile(".ini");
    const std::string victim = tempFile(".victim");
    const std::string oldTemp = path + ".tmp-" + std::to_string(::getpid());
    for (const std::string& link : {oldTemp, path}) {
        std::ofstream(victim) << "victim";
        std::remove(path.c_str());
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        WriteFileAtomic(path, "new", 3);
        EXPECT_EQ(ReadWholeFile(victim), (std::vector<uint8_t>{'v', 'i', 'c', 't', 'i', 'm'})) << link;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << link;
        EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{'n', 'e', 'w'})) << link;
        std::remove(link.c_str());
    }
    std::remove(path.c_str());
    std::remove(victim.c_str());
    EXPECT_THROW(WriteFileAtomic(::testing::TempDir(), "x", 1), EStreamError);
}
