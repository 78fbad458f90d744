/*
 * Runs whole web streams through OrvexWebStream and checks what its worker stores, reports and
 * releases. A test builds a file with BuildWebStreamFile, feeds it in pieces through a
 * StreamHandle, and waits for the worker before it reads the final state. Both raw and LZMA files
 * are covered, as are damaged files, levels that become ready during the download, the limit on
 * buffers, and a release in mid-header. Buffers in the pool and the count of live streams are
 * shared between streams, so the tests compare against a limit or an earlier count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PlatformDependent/CommonWebPlugin/tests/WebStreamTestSupport.h"
#include "tests/fixtures/LogCapture.h"

namespace
{
// One combination of file form, size and piece length. The piece length is the size of each
// simulated network delivery, and 7 bytes splits the signature and the header's words across
// calls.
struct StreamCase
{
    const char* name;
    bool compressed;
    size_t fileSize;
    size_t piece;
};

// Files below one chunk are processed once the download completes; larger ones chunk by
// chunk, past the limit of buffers in flight.
const StreamCase kStreamCases[] = {
    { "raw small", false, 3000, 1400 },
    { "raw large", false, 1500000, 70000 },
    { "lzma small", true, 3000, 7 },
    { "lzma large", true, 1500000, 70000 },
};

TEST(WebStream, StoresEveryContainedFileInMemory)
{
    for (const StreamCase& c : kStreamCases)
    {
        SCOPED_TRACE(c.name);
        WebStreamFileSpec spec;
        spec.compressed = c.compressed;
        // The empty file checks that an entry whose start equals its end is still listed.
        spec.files = { { "mainData", SampleText(c.fileSize, 1) }, { "level1", SampleText(c.fileSize / 3, 2) }, { "empty", "" } };
        Bytes file = BuildWebStreamFile(spec);
        StreamHandle stream;
        FeedInPieces(*stream, file, 0, file.size(), c.piece, true);
        stream->WaitForWorker();

        ASSERT_FALSE(stream->HasFailed()) << stream->GetError();
        EXPECT_TRUE(stream->IsFinished());
        // No level ends are given, so the file has a single level that ends with the data.
        EXPECT_EQ(1, stream->GetLevelsReady());
        EXPECT_TRUE(stream->HasEnoughLevels());
        EXPECT_FALSE(stream->IsInUpdateList());
        EXPECT_EQ(c.compressed ? FileStream::kCompressedMemory : FileStream::kUncompressedMemory, stream->GetReader()->GetKind());
        const auto& directory = stream->GetReader()->GetDirectory();
        ASSERT_EQ(3u, directory.size());
        for (size_t i = 0; i < 3; i++)
        {
            EXPECT_EQ(spec.files[i].first, directory[i].name);
            EXPECT_EQ(spec.files[i].second, StoredFile(directory[i]));
        }
        // Each buffer taken while decoding must be back by now, or later data would run into the
        // limit.
        EXPECT_EQ(0, stream->GetBuffersInUse());
    }
}

// The file is built only when its case runs. The error is the beginning of the expected message,
// not necessarily all of it.
struct FailureCase
{
    const char* name;
    std::function<Bytes()> build;
    const char* error;
};

Bytes SmallFile(bool compressed)
{
    WebStreamFileSpec spec;
    spec.compressed = compressed;
    spec.files = { { "a", SampleText(5000, 3) } };
    return BuildWebStreamFile(spec);
}

// Finds where the data part begins, so that a case can damage the LZMA header or the bytes behind
// it. The file must hold a whole header.
size_t HeaderSize(const Bytes& file)
{
    WebStreamHeader header;
    OrvexWebStream::ParseHeader(header, file.data(), file.data() + file.size());
    return header.headerSize;
}

TEST(WebStream, FailuresEndTheStreamWithTheirMessage)
{
    // Where each LZMA case strikes: the 13-byte LZMA header follows the web stream header, so
    // keeping 5 bytes cuts it. Its first byte packs three properties into values up to 224, which
    // makes 0xe1 (225) the first invalid one. Offset 13 is the first compressed byte, which is
    // zero in a valid LZMA stream. In the last case, 40 bytes end inside the level count, which
    // starts at offset 39.
    const FailureCase cases[] = {
        { "download ends early", [] { Bytes f = SmallFile(true); f.resize(f.size() - 40); return f; }, "Bad file length." },
        { "lzma header cut", [] { Bytes f = SmallFile(true); f.resize(HeaderSize(f) + 5); return f; },
          "Invalid Orvex Web File (LZMA header to short, got 5, needed 13)." },
        { "lzma properties invalid", [] { Bytes f = SmallFile(true); f[HeaderSize(f)] = 0xe1; return f; },
          "Invalid Orvex Web File (Couldn't Decode LZMA Header, Error 4, props: e1" },
        { "lzma data corrupt", [] { Bytes f = SmallFile(true); f[HeaderSize(f) + 13] = 0xff; return f; },
          "Invalid Orvex Web File (Decompression Failure)." },
        { "raw longer than announced", [] { Bytes f = SmallFile(false); f.resize(f.size() + 10, 'x'); return f; }, "Bad file length." },
        { "raw shorter than announced", [] { Bytes f = SmallFile(false); f.resize(f.size() - 10); return f; }, "Bad file length." },
        { "header needs more than the first chunk",
          [] { Bytes f = SmallFile(true); f.resize(40); return f; }, "Invalid Orvex Web File (Can't parse header)." },
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        StreamHandle stream;
        FeedWhole(*stream, c.build());
        ASSERT_TRUE(stream->HasFailed());
        // A position of 0 means that the message starts with the expected text; the properties
        // message goes on after the part given above.
        EXPECT_EQ(0u, stream->GetError().find(c.error)) << stream->GetError();
        EXPECT_EQ(0, stream->GetLevelsReady());
        if (std::string(c.name) == "raw longer than announced")
        {
            EXPECT_TRUE(log.Contains("Processing more than expected")) << log.All();
        }
    }
}

TEST(WebStream, LevelsBecomeReadyAsTheirDataIsDecoded)
{
    // The first level ends inside the first chunk's output; the rest needs the whole file.
    WebStreamFileSpec spec;
    // The directory takes 4 + 17 + 15 = 36 bytes, so mainData ends at 2036, inside the first
    // level's 2100. Noise keeps the compressed file long, so that three chunks are only a part of
    // it.
    spec.files = { { "mainData", SampleText(2000, 4) }, { "level1", std::string() } };
    std::string noise = NoiseText(900000, 7);
    spec.files[1].second = noise;
    Bytes data = BuildDataPart(spec.files);
    spec.levelEnds = { 2100, (uint32_t)data.size() };
    spec.levelsNeeded = 1;
    Bytes file = BuildWebStreamFile(spec);

    StreamHandle stream;
    const size_t firstPart = 3 * OrvexWebStream::kChunkSize;
    FeedInPieces(*stream, file, 0, firstPart, 50000, false);
    // The worker runs on its own thread, so the test polls. The header check comes first because
    // the reader is only asked for once the header is parsed.
    ASSERT_TRUE(WaitFor([&] { return stream->IsHeaderParsed() && stream->GetReader()->GetProcessedSize() >= 2100; }));
    OrvexWebStream::UpdateAllStreams();
    EXPECT_EQ(1, stream->GetLevelsReady());
    EXPECT_TRUE(stream->HasEnoughLevels());
    EXPECT_TRUE(stream->IsInUpdateList());
    // Only mainData is listed: level1 is added to the directory once its data is complete.
    ASSERT_EQ(1u, stream->GetReader()->GetDirectory().size());
    EXPECT_EQ(spec.files[0].second, StoredFile(stream->GetReader()->GetDirectory()[0]));

    FeedInPieces(*stream, file, firstPart, file.size(), 50000, true);
    stream->WaitForWorker();
    EXPECT_EQ(2, stream->GetLevelsReady());
    EXPECT_FALSE(stream->IsInUpdateList());
    ASSERT_EQ(2u, stream->GetReader()->GetDirectory().size());
    EXPECT_EQ(noise, StoredFile(stream->GetReader()->GetDirectory()[1]));
}

TEST(WebStream, ATenthBufferWaitsForTheWorkerAndAFailedStreamGetsNone)
{
    StreamHandle stream;
    bool failed = false;
    std::vector<uint8_t*> buffers;
    // Takes every buffer the stream may have in use, so the next request has to block.
    for (int i = 0; i < OrvexWebStream::kMaxBuffersInUse; i++)
        buffers.push_back(OrvexWebStream::AcquireDecompressionBuffer(*stream, failed));
    std::atomic<uint8_t*> tenth{ nullptr };
    std::thread waiter([&] { tenth = OrvexWebStream::AcquireDecompressionBuffer(*stream, failed); });
    // Gives the waiter time to reach the call; a null pointer afterwards shows that it is still
    // blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(nullptr, tenth.load());
    OrvexWebStream::ReleaseDecompressionBuffer(*stream, buffers.back());
    // The released buffer leaves the list, as the waiter may now own it and the final loop must
    // not release it twice.
    buffers.pop_back();
    waiter.join();
    ASSERT_NE(nullptr, tenth.load());
    buffers.push_back(tenth);

    // All buffers are in use again, so this call returns only because the failure flag is honoured
    // before any waiting.
    bool hasFailed = true;
    EXPECT_EQ(nullptr, OrvexWebStream::AcquireDecompressionBuffer(*stream, hasFailed));

    for (uint8_t* buffer : buffers)
        OrvexWebStream::ReleaseDecompressionBuffer(*stream, buffer);
    EXPECT_EQ(0, stream->GetBuffersInUse());
    // More buffers came back than the pool keeps; those above the limit are not pooled.
    EXPECT_EQ(OrvexWebStream::kMaxPooledBuffers, OrvexWebStream::GetPooledBufferCount());
}

TEST(WebStream, ReleasingBeforeTheHeaderArrivedJoinsTheWorker)
{
    // Taken as a baseline, since the count covers all live streams.
    int before = OrvexWebStream::GetLiveStreamCount();
    {
        StreamHandle stream;
        Bytes file = SmallFile(true);
        // Ten bytes are the signature and one byte of the version, so the worker is left waiting
        // for the rest when the handle drops its reference.
        stream->FeedDownloadedData(file.data(), 10, false);
        EXPECT_EQ(before + 1, OrvexWebStream::GetLiveStreamCount());
    }
    EXPECT_EQ(before, OrvexWebStream::GetLiveStreamCount());
}

// Compressed bytes after the announced size end nothing: the loop stops on them.
TEST(WebStream, TrailingCompressedBytesAreLeftAlone)
{
    Bytes file = SmallFile(true);
    // A raw file with extra bytes fails with "Bad file length."; a compressed one must finish
    // normally.
    file.resize(file.size() + 64, 0x5a);
    StreamHandle stream;
    FeedWhole(*stream, file);
    EXPECT_FALSE(stream->HasFailed()) << stream->GetError();
    EXPECT_TRUE(stream->IsFinished());
}
}
