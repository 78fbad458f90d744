/*
 * Exercises block-wise access to files and memory, from the caches that hand out locked blocks up
 * to the cursors that read and write values across them. Test data counts upward from zero, so a
 * byte's value tells which position it came from. File tests write a temporary file, open a cache
 * on it and pair a lock with an unlock; cursor tests start with InitRead or InitWrite and finish
 * with End or CompleteWriting. SpyReader stands in for a file where a test must see which blocks
 * were locked and which reads went round the cache.
 */
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "tests/fixtures/LogCapture.h"
#include "Runtime/Serialize/tests/SerializedFileTestUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <unistd.h>

namespace
{
    const char* kOutOfBounds = "[Position out of bounds!]";

    // The value at an index is the index modulo 256, so position 39 holds 39 while position 300
    // holds 44. Expected bytes can therefore be computed from positions alone.
    std::vector<uint8_t> CountingBytes(size_t n)
    {
        std::vector<uint8_t> bytes(n);
        std::iota(bytes.begin(), bytes.end(), uint8_t(0));
        return bytes;
    }

    // A memory source that records how it is used.
    class SpyReader : public CacheReaderBase
    {
    public:
        SpyReader(std::vector<uint8_t> bytes, size_t cacheSize) : m_Bytes(std::move(bytes)), m_CacheSize(cacheSize) {}

        void DirectRead(void* buffer, size_t position, size_t size) override
        {
            directReads.push_back({position, size});
            std::memcpy(buffer, m_Bytes.data() + position, size);
        }
        // Both ends are clamped to the length of the data. With 12 bytes and a cache size of 16,
        // block 0 runs from 0 to 12; a block wholly past the end starts and stops at 12 and so is
        // empty. The pointers refer straight into m_Bytes, and lockedNow returns to zero only when
        // locks and unlocks balance.
        void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override
        {
            locks.push_back(block);
            ++lockedNow;
            size_t start = std::min(block * m_CacheSize, m_Bytes.size());
            *begin = m_Bytes.data() + start;
            *end = m_Bytes.data() + std::min(start + m_CacheSize, m_Bytes.size());
        }
        void UnlockCacheBlock(size_t) override { --lockedNow; }
        size_t GetCacheSize() const override { return m_CacheSize; }
        std::string GetPathName() const override { return "spy"; }
        size_t GetFileLength() const override { return m_Bytes.size(); }

        std::vector<std::pair<size_t, size_t>> directReads;
        std::vector<size_t> locks;
        int lockedNow = 0;

    private:
        std::vector<uint8_t> m_Bytes;
        size_t m_CacheSize;
    };

}

TEST(FileCacherRead, KeepsLockedBlocksBeyondTheMaximumAndShrinksOnUnlock)
{
    // The file splits into four blocks of 16 bytes and the cache may keep two. Locking three at
    // once has to exceed that maximum, since a locked block's pointers are in use and its memory
    // cannot be given up. The surplus goes as soon as block 0 is unlocked.
    TemporaryFile file(CountingBytes(64));
    FileCacherRead cache(file.path, 16, 2);
    uint8_t* begin;
    uint8_t* end;
    for (size_t block = 0; block < 3; ++block)
        cache.LockCacheBlock(block, &begin, &end);
    EXPECT_EQ(cache.GetCachedBlockCount(), 3u);

    cache.UnlockCacheBlock(0);
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u);
    EXPECT_FALSE(cache.IsBlockCached(0));
}

// Freeing a block moves another entry into its place; the block locked last must still be found
// there, for unlocking and for locking it again.
TEST(FileCacherRead, BlockLockedLastSurvivesTheFreeingOfAnother)
{
    TemporaryFile file(CountingBytes(64));
    FileCacherRead cache(file.path, 16, 1);
    uint8_t* begin;
    uint8_t* end;
    cache.LockCacheBlock(0, &begin, &end);
    cache.LockCacheBlock(1, &begin, &end);
    cache.UnlockCacheBlock(0); // frees block 0, whose place block 1 takes
    cache.UnlockCacheBlock(1);
    EXPECT_EQ(cache.GetCachedBlockCount(), 1u);

    cache.LockCacheBlock(1, &begin, &end);
    // Block 1 covers positions 16 to 31, so a first byte of 16 shows that the moved entry still
    // leads to its own data.
    EXPECT_EQ(begin[0], 16);
    EXPECT_EQ(end - begin, 16);
    cache.UnlockCacheBlock(1);
    cache.LockCacheBlock(2, &begin, &end); // block 1 must be unlocked to make room
    EXPECT_EQ(begin[0], 32);
    EXPECT_FALSE(cache.IsBlockCached(1));
    EXPECT_EQ(cache.GetCachedBlockCount(), 1u);
    cache.UnlockCacheBlock(2);
}

TEST(FileCacherRead, EvictsTheLeastRecentlyUsedUnlockedBlock)
{
    TemporaryFile file(CountingBytes(64));
    FileCacherRead cache(file.path, 16, 2);
    uint8_t* begin;
    uint8_t* end;
    cache.LockCacheBlock(1, &begin, &end);
    cache.UnlockCacheBlock(1);
    cache.LockCacheBlock(0, &begin, &end);
    cache.UnlockCacheBlock(0);
    cache.LockCacheBlock(1, &begin, &end); // block 1 is now the most recent
    cache.UnlockCacheBlock(1);

    // Blocks 0 and 1 are both cached and unlocked, and the cache is full. Block 1 was loaded first
    // but used last, so block 0 must go; eviction by age of loading would drop block 1 instead.
    // Block 3 begins at 3 * 16 = 48.
    cache.LockCacheBlock(3, &begin, &end);
    EXPECT_TRUE(cache.IsBlockCached(1));
    EXPECT_FALSE(cache.IsBlockCached(0));
    EXPECT_EQ(begin[0], 48);
    EXPECT_EQ(end - begin, 16);
    cache.UnlockCacheBlock(3);
}

TEST(FileCacherRead, BlocksTakenInTurnThroughOneSlotGiveTheirOwnBytes)
{
    TemporaryFile file(CountingBytes(64));
    FileCacherRead cache(file.path, 16, 1);
    uint8_t* begin;
    uint8_t* end;
    // The order covers an immediate repeat (0, 0 and 2, 2) as well as returns to a block that
    // another one has displaced (0 after 1, and 1 after 2). A slot that kept stale bytes would
    // show the wrong first byte.
    for (size_t block : {0, 0, 1, 0, 2, 2, 1})
    {
        cache.LockCacheBlock(block, &begin, &end);
        EXPECT_EQ(begin[0], block * 16) << "block " << block;
        EXPECT_EQ(end - begin, 16);
        cache.UnlockCacheBlock(block);
        EXPECT_EQ(cache.GetCachedBlockCount(), 1u);
    }
}

TEST(FileCacherRead, LastBlockIsShortAndBlocksPastTheEndAreEmpty)
{
    TemporaryFile file(CountingBytes(40));
    FileCacherRead cache(file.path, 16, 4);
    uint8_t* begin;
    uint8_t* end;
    // With 40 bytes, block 2 starts at 32 and has 8 bytes left, the last of them 39. Block 5 would
    // start at 80, beyond the end; locking it succeeds with an empty range and still needs its
    // unlock.
    cache.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(end - begin, 8);
    EXPECT_EQ(begin[7], 39);
    cache.LockCacheBlock(5, &begin, &end);
    EXPECT_EQ(end - begin, 0);
    cache.UnlockCacheBlock(2);
    cache.UnlockCacheBlock(5);
}

TEST(FileCacherRead, BlocksReadInOrderShareFileReadsAndKeepTheirBytes)
{
    const size_t kBlocks = 40;
    // This gives 635 bytes: block 39 starts at 624 and holds 11.
    const size_t kSize = kBlocks * 16 - 5; // the last block is short
    struct Case
    {
        const char* name;
        std::vector<size_t> order;
        size_t truncateTo;  // the file shrinks to this many bytes after the cache opened it
        size_t fileReads;
    };
    std::vector<size_t> inOrder(kBlocks), everyOther;
    std::iota(inOrder.begin(), inOrder.end(), size_t(0));
    for (size_t block = 0; block < kBlocks; block += 2)
        everyOther.push_back(block);
    const size_t window = FileCacherRead::kReadAheadBlocks;
    // The division rounds up: 39 blocks remain after block 0, and a window that is only partly
    // filled still costs one file read. With a window of 4 it would be 1 + 42 / 4 = 11 reads.
    // Skipping every second block is not sequential, so those 20 blocks take 20 reads.
    const Case cases[] = {
        // Block 0 alone, then windows from block 1 on.
        {"in order", inOrder, kSize, 1 + (kBlocks - 1 + window - 1) / window},
        {"every other block", everyOther, kSize, everyOther.size()},
        {"in order, file shrunk", inOrder, 100, 1 + (kBlocks - 1 + window - 1) / window},
        {"every other block, file shrunk", everyOther, 100, everyOther.size()},
    };
    for (const Case& c : cases)
    {
        TemporaryFile file(CountingBytes(kSize));
        FileCacherRead cache(file.path, 16, 2);
        // Shrinking happens after the cache took the file's length, so blocks keep the sizes they
        // had at opening while the missing bytes read as zeros. Cut to 100, block 6 (positions 96
        // to 111) has four real bytes followed by twelve zeros.
        ASSERT_EQ(0, truncate(file.path.c_str(), off_t(c.truncateTo)));
        for (size_t block : c.order)
        {
            uint8_t* begin;
            uint8_t* end;
            cache.LockCacheBlock(block, &begin, &end);
            ASSERT_EQ(size_t(end - begin), std::min<size_t>(16, kSize - block * 16)) << c.name << ", block " << block;
            for (size_t i = 0; i < size_t(end - begin); ++i)
            {
                const size_t position = block * 16 + i;
                const uint8_t expected = position < c.truncateTo ? uint8_t(position) : 0;
                ASSERT_EQ(begin[i], expected) << c.name << ", position " << position;
            }
            cache.UnlockCacheBlock(block);
        }
        EXPECT_EQ(cache.GetFileReadCount(), c.fileReads) << c.name;
    }
}

// A direct read that ends on a block boundary brings the block after it in the same file read,
// also when that block is the file's short last one; bytes the file no longer holds (it shrank
// after opening) read as zeros in both. A read ending inside a block leaves that block to its own.
TEST(FileCacherRead, DirectReadOfWholeBlocksBringsTheNextBlockInTheSameRead)
{
    const size_t kSize = 10 * 16 - 5; // the last block, 9, holds 11 bytes
    struct Case
    {
        const char* name;
        size_t position, size, truncateTo, fileReads;
    };
    // A read of 32 bytes from 16 ends at 48, the start of block 3, so that block comes along and
    // one file read serves both. A read of 112 from 32 ends at 144, where the short block 9
    // begins. Cut to 40, the direct bytes from 40 on and the whole of block 3 are zeros. A read of
    // 20 from 16 ends at 36, inside block 2, which then costs a second read.
    const Case cases[] = {
        {"next block whole", 16, 32, kSize, 1},
        {"next block the short last one", 32, 112, kSize, 1},
        {"file shrunk into the read", 16, 32, 40, 1},
        {"file shrunk before the next block", 16, 32, 48, 1},
        {"read ends inside a block", 16, 20, kSize, 2},
    };
    for (const Case& c : cases)
    {
        TemporaryFile file(CountingBytes(kSize));
        FileCacherRead cache(file.path, 16, 2);
        ASSERT_EQ(0, truncate(file.path.c_str(), off_t(c.truncateTo)));
        // The 0xEE fill reveals bytes left unwritten: where the shrunk file has no data the read
        // must store zeros, not leave the buffer as it was.
        std::vector<uint8_t> direct(c.size, 0xEE);
        cache.DirectRead(direct.data(), c.position, c.size);
        const size_t end = c.position + c.size;
        uint8_t* begin;
        uint8_t* blockEnd;
        // The division picks the block that holds the first position after the direct read: 48 /
        // 16 gives block 3, and 36 / 16 gives block 2, which overlaps the bytes already read.
        cache.LockCacheBlock(end / 16, &begin, &blockEnd);
        ASSERT_EQ(size_t(blockEnd - begin), std::min<size_t>(16, kSize - end / 16 * 16)) << c.name;
        for (size_t i = 0; i < c.size; ++i)
            ASSERT_EQ(direct[i], c.position + i < c.truncateTo ? uint8_t(c.position + i) : 0) << c.name << ", direct " << i;
        for (size_t i = 0; i < size_t(blockEnd - begin); ++i)
        {
            const size_t position = end / 16 * 16 + i;
            ASSERT_EQ(begin[i], position < c.truncateTo ? uint8_t(position) : 0) << c.name << ", block byte " << i;
        }
        cache.UnlockCacheBlock(end / 16);
        EXPECT_EQ(cache.GetFileReadCount(), c.fileReads) << c.name;
    }
}

TEST(FileCacherRead, UnopenableFileLogsAndReadsNothing)
{
    LogCapture log;
    FileCacherRead cache("/nonexistent/folder/file", 16, 2);
    EXPECT_TRUE(log.Contains("Could not open file /nonexistent/folder/file for read")) << log.All();
    EXPECT_EQ(cache.GetFileLength(), 0u);
    uint8_t* begin;
    uint8_t* end;
    // Failure to open leaves a cache of length zero that can still be used: block 0 locks as an
    // empty range and is unlocked as usual.
    cache.LockCacheBlock(0, &begin, &end);
    EXPECT_EQ(begin, end);
    cache.UnlockCacheBlock(0);
}

TEST(FileCacherRead, DirectReadPastTheEndLogs)
{
    TemporaryFile file(CountingBytes(20));
    FileCacherRead cache(file.path, 16, 2);
    LogCapture log;
    uint8_t buffer[8] = {};
    // Positions 16 to 19 exist, so half of the request can be met. The bytes before the end still
    // arrive, with 19 at index 3, and the overrun is logged.
    cache.DirectRead(buffer, 16, 8);
    EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
    EXPECT_EQ(buffer[3], 19);
    EXPECT_EQ(buffer[4], 0);
}

TEST(FileCacherRead, ReadsBeyondTwoGigabytes)
{
    // A sparse file whose last bytes lie past every 32-bit offset.
    TemporaryFile file({});
    // The offset is 3 past a multiple of 4096, so the four bytes written there are the last of a
    // block with seven bytes. Their position exceeds 32 bits, and one cut down to that width would
    // reach the empty start of the file.
    const uint64_t tail = (5ull << 30) + 3;
    {
        FILE* f = std::fopen(file.path.c_str(), "r+b");
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(0, fseeko(f, (off_t)tail, SEEK_SET));
        const uint8_t bytes[4] = { 1, 2, 3, 4 };
        ASSERT_EQ(4u, std::fwrite(bytes, 1, 4, f));
        // Closing flushes the four bytes, which must be in the file before the cache opens it and
        // takes its length.
        std::fclose(f);
    }
    FileCacherRead cache(file.path, 4096, 2);
    EXPECT_EQ(tail + 4, cache.GetFileLength());
    uint8_t* begin;
    uint8_t* end;
    cache.LockCacheBlock(tail / 4096, &begin, &end);
    ASSERT_EQ(size_t(tail % 4096 + 4), size_t(end - begin));
    // The block ends with 1, 2, 3, 4, so the second byte from its end is 3.
    EXPECT_EQ(3, end[-2]);
    cache.UnlockCacheBlock(tail / 4096);
    uint8_t direct[5] = { 9, 9, 9, 9, 9 };
    // Starting one byte early takes in the last byte of the hole, which reads as zero; the nines
    // in the buffer show that it was really written.
    cache.DirectRead(direct, tail - 1, 5);
    EXPECT_EQ((std::vector<uint8_t>{ 0, 1, 2, 3, 4 }), std::vector<uint8_t>(direct, direct + 5));
}

TEST(CacheBases, GetAddressOfMemoryIsUnsupportedOnFiles)
{
    TemporaryFile file(CountingBytes(4));
    FileCacherRead cache(file.path, 16, 2);
    LogCapture log;
    EXPECT_EQ(cache.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheReaderBase which does not support it"));
}

TEST(MemoryCacherReadBlocks, SplitsIntoGivenBlocks)
{
    std::vector<uint8_t> a = CountingBytes(8), b(8, 0xAB);
    // The length of 12 is less than the 16 bytes the two buffers hold, so the second block exposes
    // 4 of its 8 bytes.
    MemoryCacherReadBlocks cache({a.data(), b.data()}, 12, 8);
    EXPECT_EQ(cache.GetPathName(), "none");
    EXPECT_EQ(cache.GetAddressOfMemory(), a.data());
    uint8_t* begin;
    uint8_t* end;
    cache.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(begin, b.data());
    EXPECT_EQ(end - begin, 4);

    uint8_t buffer[6];
    // Positions 5 to 10 span both buffers: three bytes, 5 to 7, come from the first, and the next
    // one is the start of the second, 0xAB.
    cache.DirectRead(buffer, 5, 6);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(buffer[2], 7);
    EXPECT_EQ(buffer[3], 0xAB);

    cache.LockCacheBlock(7, &begin, &end);
    EXPECT_EQ(begin, end);
}

TEST(BlockCacheReader, AssemblesAValueFromTwoBlocks)
{
    SpyReader source(CountingBytes(32), 8);
    BlockCacheReader reader;
    // The range covers positions 6 to 25. A four-byte value at 6 takes 6 and 7 from block 0 and 8
    // and 9 from block 1, which makes 0x09080706 in little-endian order and leaves 26 - 10 = 16
    // bytes. Positions, including the one End returns, count from the start of the source and not
    // of the range.
    reader.InitRead(source, 6, 20);
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(value, 0x09080706u);
    EXPECT_EQ(reader.GetPosition(), 10u);
    EXPECT_EQ(reader.GetRemainingBytes(), 16u);
    EXPECT_EQ(reader.End(), 10u);
    EXPECT_EQ(source.lockedNow, 0);
}

TEST(BlockCacheReader, ReadPastTheRangeLogsOnceAndYieldsZerosFromThenOn)
{
    SpyReader source(CountingBytes(32), 16);
    LogCapture log;
    BlockCacheReader reader;
    reader.InitRead(source, 0, 10);
    // Starting from all ones makes the zeros meaningful: a failed read has to overwrite its
    // target, not leave it alone.
    uint32_t first = 0, second = 0xFFFFFFFF, third = 0xFFFFFFFF;
    reader.Read(first);
    uint32_t middle;
    reader.Read(middle);
    reader.Read(second); // starts 2 bytes before the end of the range
    // The error sticks. Going back to a valid position neither clears it nor moves the cursor, so
    // the next read gives zeros without a second message and End still reports 8, where the
    // failing read began.
    reader.SetPosition(0);
    reader.Read(third);
    EXPECT_EQ(first, 0x03020100u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(third, 0u);
    EXPECT_EQ(log.Count(kOutOfBounds), 1u) << log.All();
    EXPECT_TRUE(log.Contains("The file 'spy' is corrupted! Remove it and launch orvex again!"));
    EXPECT_TRUE(reader.HasError());
    EXPECT_EQ(reader.GetRemainingBytes(), 0u);
    EXPECT_EQ(reader.End(), 8u);
}

TEST(BlockCacheReader, RangeCheckReportsEveryFailedCondition)
{
    // Past the file, past the range, and a position before the range all at once
    // cannot happen; past both file and range can.
    SpyReader source(CountingBytes(12), 16);
    LogCapture log;
    BlockCacheReader reader;
    reader.InitRead(source, 4, 8);
    // File and range both end at 12, so position 13 breaks two conditions and logs one message for
    // each.
    reader.SetPosition(13);
    EXPECT_EQ(log.Count(kOutOfBounds), 2u);
    reader.End();
}

TEST(BlockCacheReader, PositionBeforeTheRangeIsRefused)
{
    SpyReader source(CountingBytes(32), 16);
    LogCapture log;
    BlockCacheReader reader;
    reader.InitRead(source, 8, 8);
    // Position 4 lies inside the file but before the range, which starts at 8, so one condition
    // fails and the cursor stays where it was.
    reader.SetPosition(4);
    EXPECT_EQ(log.Count(kOutOfBounds), 1u);
    EXPECT_EQ(reader.GetPosition(), 8u);
    reader.End();
}

TEST(BlockCacheReader, BulkReadOfWholeBlocksBypassesTheCache)
{
    SpyReader source(CountingBytes(64), 8);
    BlockCacheReader reader;
    reader.InitRead(source, 0, 64);
    uint64_t head;
    reader.Read(head);
    // The count is taken after the head value because that read needs block 0. The 24 bytes that
    // follow, from 8 to 31, are exactly blocks 1 to 3 and should add no lock.
    size_t locksBefore = source.locks.size();
    std::vector<uint8_t> buffer(24);
    reader.Read(buffer.data(), buffer.size());
    ASSERT_EQ(source.directReads.size(), 1u);
    EXPECT_EQ(source.directReads[0], std::make_pair(size_t(8), size_t(24)));
    EXPECT_EQ(source.locks.size(), locksBefore);
    EXPECT_EQ(buffer[0], 8);
    EXPECT_EQ(buffer[23], 31);
    EXPECT_EQ(reader.GetPosition(), 32u);

    uint8_t next;
    reader.Read(next);
    EXPECT_EQ(next, 32);
    reader.End();
}

TEST(BlockCacheReader, UnalignedBulkReadSplitsIntoHeadBlocksAndTail)
{
    SpyReader source(CountingBytes(64), 8);
    BlockCacheReader reader;
    reader.InitRead(source, 5, 50);
    // The 30 bytes from position 5 divide into 5 to 7 out of block 0, 8 to 31 as one direct read
    // of 24, and 32 to 34 out of block 4.
    std::vector<uint8_t> buffer(30);
    reader.Read(buffer.data(), buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 5 + i) << i;
    ASSERT_EQ(source.directReads.size(), 1u);
    EXPECT_EQ(source.directReads[0], std::make_pair(size_t(8), size_t(24)));
    // The head comes from the block already locked; the blocks read directly are never cached.
    EXPECT_EQ(source.locks, (std::vector<size_t>{0, 4}));
    EXPECT_EQ(reader.End(), 35u);
}

TEST(BlockCacheReader, SkipAlignAndSetPositionMoveAcrossBlocks)
{
    SpyReader source(CountingBytes(64), 8);
    BlockCacheReader reader;
    reader.InitRead(source, 0, 64);
    uint8_t byte;
    reader.Read(byte);
    // Positions align to multiples of four counted from the source's start: 1 moves to 4 here, and
    // later 18 moves to 20. Skipping 13 from 4 lands on 17, two blocks further on, and
    // SetPosition(3) goes back to a block already left.
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 4u);
    reader.Skip(13);
    EXPECT_EQ(reader.GetPosition(), 17u);
    reader.Read(byte);
    EXPECT_EQ(byte, 17);
    reader.Align();
    reader.Read(byte);
    EXPECT_EQ(byte, 20);
    reader.SetPosition(3);
    reader.Read(byte);
    EXPECT_EQ(byte, 3);
    EXPECT_EQ(reader.End(), 4u);
}

TEST(BlockCacheReader, HugeSizesAreRefusedWithoutWrapping)
{
    SpyReader source(CountingBytes(64), 16);
    // Added to position 8, the first size wraps round to 7, the second reaches the largest value
    // of the type, and the third sets the top bit. A limit check that adds before comparing would
    // let the wrapped sum through as a small position.
    for (size_t huge : {~size_t(0), ~size_t(0) - 8, size_t(1) << 63})
    {
        LogCapture log;
        BlockCacheReader reader;
        reader.InitRead(source, 8, 32);
        reader.Skip(huge);
        EXPECT_TRUE(reader.HasError());
        EXPECT_EQ(reader.GetPosition(), 8u);
        uint8_t byte = 0xFF;
        reader.Read(&byte, 1); // reads after the error give zeros
        EXPECT_EQ(byte, 0);
        reader.End();
    }
}

TEST(BlockCacheReader, ReadsAFileThroughTheFileCache)
{
    std::vector<uint8_t> bytes = CountingBytes(200);
    TemporaryFile file(bytes);
    FileCacherRead cache(file.path, 16, 2);
    BlockCacheReader reader;
    reader.InitRead(cache, 3, 190);
    std::vector<uint8_t> out(190);
    // Starting at the odd position 3, the two-byte steps reach 15, where a value takes one byte
    // from each of two blocks. This recurs at the block boundaries, so the cursor must cross them
    // with a cache that holds two blocks.
    for (size_t i = 0; i < out.size(); i += 2)
    {
        uint16_t pair;
        reader.Read(pair);
        std::memcpy(&out[i], &pair, 2);
    }
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 3));
    EXPECT_EQ(reader.End(), 193u);
    EXPECT_LE(cache.GetCachedBlockCount(), 2u);
}

TEST(MemoryCacheWriter, CompletesToExactlyTheBytesWritten)
{
    std::vector<uint8_t> array;
    MemoryCacheWriter writer(array);
    BlockCacheWriter cursor;
    cursor.InitWrite(writer);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    cursor.Write(ten, sizeof(ten));
    EXPECT_TRUE(cursor.CompleteWriting());
    EXPECT_EQ(cursor.GetPosition(), 10u);
    EXPECT_EQ(array, std::vector<uint8_t>(ten, ten + 10));
}

TEST(MemoryCacheWriter, ValuesAndBulkDataCrossBlocksAndReadBack)
{
    std::vector<uint8_t> array;
    {
        MemoryCacheWriter writer(array);
        BlockCacheWriter cursor;
        cursor.InitWrite(writer);
        // The 63 values fill positions 0 to 251. The marker goes to 252, Align pads 253 to 255,
        // the next value starts at 256 and the bulk data at 260, for 860 bytes in all.
        for (uint32_t i = 0; i < 63; ++i)
            cursor.Write(i);
        cursor.Write(uint8_t(0xEE));
        cursor.Align();
        cursor.Write(uint32_t(0xDEADBEEF)); // crosses from block 0 into block 1
        std::vector<uint8_t> bulk = CountingBytes(600);
        cursor.Write(bulk.data(), bulk.size());
        EXPECT_TRUE(cursor.CompleteWriting());
    }
    ASSERT_EQ(array.size(), 63 * 4 + 4 + 4 + 600u);
    // Padding has to be written as zeros, so that the bytes do not depend on what the memory held
    // before.
    EXPECT_EQ(array[253], 0);
    EXPECT_EQ(array[255], 0);

    MemoryCacheReader source(array);
    EXPECT_EQ(source.GetPathName(), "MemoryStream");
    BlockCacheReader reader;
    reader.InitRead(source, 0, array.size());
    uint32_t value = 0;
    for (uint32_t i = 0; i < 63; ++i)
    {
        reader.Read(value);
        ASSERT_EQ(value, i);
    }
    uint8_t marker;
    reader.Read(marker);
    reader.Align();
    reader.Read(value);
    EXPECT_EQ(marker, 0xEE);
    EXPECT_EQ(value, 0xDEADBEEFu);
    std::vector<uint8_t> bulk(600);
    reader.Read(bulk.data(), bulk.size());
    EXPECT_EQ(bulk, CountingBytes(600));
    EXPECT_EQ(reader.End(), array.size());
}
