// The runtime's allocation hooks and file reader.

#include "skeleton_test_support.h"

using namespace SkeletonTest;

TEST(SkeletonRuntime, ReadFileGivesExactlyTheFileBytesWithoutTerminator)
{
    TempDir dir;
    std::string bytes("ab\0cd", 5);
    std::string path = dir.Write("five.bin", bytes);

    AllocationCounter counter;
    int length = -1;
    char* data = Runtime_ReadFile(path.c_str(), &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(data, 5), bytes);
    // The block is exactly the file: no room for a terminating zero byte.
    EXPECT_EQ(AllocationCounter::LastSize(), 5u);
    Runtime_Free(data);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST(SkeletonRuntime, ReadFileFailuresLeaveTheLengthUnwritten)
{
    TempDir dir;
    AllocationCounter counter;
    int length = 1234;
    // A missing file, and a folder (it opens but cannot be read).
    EXPECT_EQ(Runtime_ReadFile((dir.Path() + "/missing").c_str(), &length), nullptr);
    EXPECT_EQ(Runtime_ReadFile(dir.Path().c_str(), &length), nullptr);
    EXPECT_EQ(Runtime_ReadFile(nullptr, &length), nullptr);
    EXPECT_EQ(length, 1234);
    EXPECT_EQ(AllocationCounter::Live(), 0);

    // An empty file is read, as a block of length 0.
    std::string empty = dir.Write("empty", "");
    char* data = Runtime_ReadFile(empty.c_str(), &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 0);
    Runtime_Free(data);
}

TEST(SkeletonRuntime, CallocZeroFillsAndRefusesOverflowingProducts)
{
    AllocationCounter counter;
    // The debugging allocator sees where the block was asked for.
    unsigned char* block = static_cast<unsigned char*>(Runtime_Calloc(3, 5, "here.cpp", 7));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(AllocationCounter::LastFile(), "here.cpp");
    for (int i = 0; i < 15; ++i) EXPECT_EQ(block[i], 0) << i;
    Runtime_Free(block);

    EXPECT_EQ(Runtime_Calloc(SIZE_MAX / 2, 4, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(AllocationCounter::Total(), 1);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}

TEST(SkeletonRuntime, ReplaceTextCopiesItsOwnValue)
{
    AllocationCounter counter;
    char* text = RUNTIME_COPY_TEXT("bone");
    RUNTIME_REPLACE_TEXT(text, text);  // the old text is the new value
    EXPECT_STREQ(text, "bone");
    RUNTIME_REPLACE_TEXT(text, nullptr);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(AllocationCounter::Live(), 0);
}
