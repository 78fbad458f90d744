/*
 * Checks how OrvexWebStream::ParseHeader judges headers that are whole, cut short, altered or
 * foreign, and how FileStream::ReadDirectory turns directory bytes into entries. The header tests
 * take bytes from BuildWebStreamHeader or append the fields by hand, change a field where needed
 * and go through Parse, expecting one of three results: complete, needs more bytes, or not a web
 * stream. The directory tests call ReadDirectory on a KeepAllReader, which accepts each file it is
 * offered. Tests that limit how far the parser looks share the ScannedHeaderBytes counter, so they
 * reset it before parsing and read it afterwards.
 */
#include <gtest/gtest.h>

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/CommonWebPlugin/tests/WebStreamFileWriter.h"

namespace
{
// The length is separate from the vector's size so that a test can offer a prefix of a longer
// header. The parsed header is copied out whatever the result, so its fields mean something only
// after kHeaderComplete.
int Parse(const Bytes& bytes, size_t length, WebStreamHeader* out = nullptr)
{
    WebStreamHeader header;
    int result = OrvexWebStream::ParseHeader(header, bytes.data(), bytes.data() + length);
    if (out)
        *out = header;
    return result;
}

// Raw header with three levels, two of them needed. The last level end, 30, matches the data
// length of 30 that the tests pass to BuildWebStreamHeader.
WebStreamFileSpec ThreeLevels(uint32_t version)
{
    WebStreamFileSpec spec;
    spec.compressed = false;
    spec.formatVersion = version;
    spec.levelEnds = { 10, 20, 30 };
    spec.levelsNeeded = 2;
    return spec;
}

// Every prefix of a header needs more bytes; the whole header is complete.
TEST(WebStreamHeader, EachVersionNeedsMoreBytesUntilTheWholeHeaderArrived)
{
    for (uint32_t version : { 0u, 1u, 2u, 3u })
    {
        SCOPED_TRACE(version);
        Bytes header = BuildWebStreamHeader(ThreeLevels(version), 30, 30);
        // Stops one short of the full size; the whole header is the one length that must parse as
        // complete.
        for (size_t length = 0; length < header.size(); length++)
            ASSERT_EQ(OrvexWebStream::kHeaderNeedsMoreBytes, Parse(header, length)) << "prefix " << length;
        WebStreamHeader parsed;
        ASSERT_EQ(OrvexWebStream::kHeaderComplete, Parse(header, header.size(), &parsed));
        EXPECT_TRUE(parsed.complete);
        EXPECT_FALSE(parsed.compressed);
        EXPECT_EQ(version, parsed.formatVersion);
        EXPECT_EQ(header.size(), parsed.headerSize);
        EXPECT_EQ(2u, parsed.levelsNeeded);
        ASSERT_EQ(3u, parsed.levels.size());
        // The second number of a level is its end in the uncompressed data, here the 20 from
        // levelEnds.
        EXPECT_EQ(20u, parsed.levels[1].second);
        EXPECT_EQ("3.x.x", parsed.firstText);
        EXPECT_EQ("3.5.6f4", parsed.secondText);
        // Versions 0 and 1 carry no file size and leave it at 0. From version 2 on it is the
        // header plus the 30 data bytes.
        EXPECT_EQ(version >= 2 ? header.size() + 30 : 0u, parsed.fileSize);
    }
}

TEST(WebStreamHeader, VersionThreeCarriesOneMoreWordThanVersionTwo)
{
    // Each extra word is 4 bytes, so version 2 is 4 bytes longer than version 1, and version 3
    // another 4.
    EXPECT_EQ(BuildWebStreamHeader(ThreeLevels(2), 30, 30).size() + 4, BuildWebStreamHeader(ThreeLevels(3), 30, 30).size());
    EXPECT_EQ(BuildWebStreamHeader(ThreeLevels(1), 30, 30).size() + 4, BuildWebStreamHeader(ThreeLevels(2), 30, 30).size());
}

TEST(WebStreamHeader, SignatureAndLevelCountDecideWhetherItIsAWebStream)
{
    Bytes raw = BuildWebStreamHeader(ThreeLevels(2), 30, 30);
    Bytes other = raw;
    // Offset 5 is the first letter after "Orvex", so the signature becomes "OrvexXaw", which is
    // neither the raw nor the compressed one.
    other[5] = 'X';
    EXPECT_EQ(OrvexWebStream::kNotAWebStream, Parse(other, other.size()));
    Bytes html = { '<', 'h', 't', 'm', 'l', '>', 0 };
    EXPECT_EQ(OrvexWebStream::kNotAWebStream, Parse(html, html.size()));
    // Five matching letters could still grow into a valid signature, so the answer stays open
    // instead of negative.
    Bytes unterminated = { 'O', 'r', 'v', 'e', 'x' };
    EXPECT_EQ(OrvexWebStream::kHeaderNeedsMoreBytes, Parse(unterminated, unterminated.size()));

    WebStreamFileSpec spec = ThreeLevels(2);
    // Needing all three levels is the upper limit; needing 4 of 3 could never be met, and the
    // header is refused.
    spec.levelsNeeded = 3;
    EXPECT_EQ(OrvexWebStream::kHeaderComplete, Parse(BuildWebStreamHeader(spec, 30, 30), BuildWebStreamHeader(spec, 30, 30).size()));
    spec.levelsNeeded = 4;
    Bytes tooMany = BuildWebStreamHeader(spec, 30, 30);
    EXPECT_EQ(OrvexWebStream::kNotAWebStream, Parse(tooMany, tooMany.size()));

}

TEST(WebStreamHeader, ZeroLevelsAreValid)
{
    Bytes header;
    AppendCString(header, "OrvexWeb");
    AppendUInt32BE(header, 1);
    AppendCString(header, "");
    AppendCString(header, "");
    AppendUInt32BE(header, 0);
    // The header states its own length: signature 9, version 4, two empty texts of 1 byte each,
    // then four words, 31 bytes in all. A larger number here would make the parser wait for more
    // bytes.
    AppendUInt32BE(header, 9 + 4 + 1 + 1 + 4 + 4 + 4 + 4);
    AppendUInt32BE(header, 0);
    AppendUInt32BE(header, 0);
    WebStreamHeader parsed;
    ASSERT_EQ(OrvexWebStream::kHeaderComplete, Parse(header, header.size(), &parsed));
    EXPECT_TRUE(parsed.levels.empty());
    EXPECT_TRUE(parsed.compressed);
    EXPECT_EQ(0u, parsed.fileSize);
}

// The header size counts against everything received, not the fields read.
TEST(WebStreamHeader, AHeaderSizeBeyondTheReceivedBytesNeedsMore)
{
    Bytes header = BuildWebStreamHeader(ThreeLevels(2), 30, 30);
    // The offset skips the signature (9), version (4), "3.x.x" (6) and "3.5.6f4" (8) with their
    // terminators, and one word. The size is big-endian, so its low byte is the fourth, hence the
    // 3.
    header[9 + 4 + 6 + 8 + 4 + 3] += 16;  // low byte of the header size
    EXPECT_EQ(OrvexWebStream::kHeaderNeedsMoreBytes, Parse(header, header.size()));
    // Sixteen zero bytes make up for the 16 added above. They belong to no field, yet they satisfy
    // the announced size.
    header.resize(header.size() + 16, 0);
    EXPECT_EQ(OrvexWebStream::kHeaderComplete, Parse(header, header.size()));
}

// A huge level count in a short download asks for more bytes instead of sizing the table.
TEST(WebStreamHeader, ALevelCountLargerThanTheBytesNeedsMore)
{
    Bytes header = BuildWebStreamHeader(ThreeLevels(2), 30, 30);
    size_t countAt = 9 + 4 + 6 + 8 + 4 + 4 + 4;
    // The first byte of a big-endian word is the highest, so a count of 3 becomes 0x7f000003.
    header[countAt] = 0x7f;
    EXPECT_EQ(OrvexWebStream::kHeaderNeedsMoreBytes, Parse(header, header.size()));
}

// Smallest reader that lets ReadDirectory run: it stores no contents, so the block pointer of its
// entries is null and only name, start and end can be checked.
class KeepAllReader : public FileStream
{
public:
    bool AddFile(const std::string& name, uint32_t start, uint32_t end, std::string&) override
    {
        m_Directory.push_back(WebStreamDirectoryEntry{ name, end, nullptr, start });
        return true;
    }
    void Finish() override {}
    void Process(const uint8_t*, uint32_t) override {}
    int GetKind() const override { return kUncompressedMemory; }
    uint32_t GetTotalSize() const override { return 0; }
    uint64_t GetProcessedSize() const override { return 0; }
};

// Offsets count from the start of the data part, directory included, which is why they index data
// directly. The second read uses the same reader to show that an empty directory replaces the
// earlier entries.
TEST(WebStreamDirectory, ReadsEntriesAsStartAndEnd)
{
    Bytes data = BuildDataPart({ { "mainData", "abc" }, { "sharedassets0.assets", "defgh" } });
    KeepAllReader reader;
    ASSERT_TRUE(reader.ReadDirectory(data.data(), (uint32_t)data.size()));
    ASSERT_EQ(2u, reader.GetDirectory().size());
    const WebStreamDirectoryEntry& second = reader.GetDirectory()[1];
    EXPECT_EQ("sharedassets0.assets", second.name);
    EXPECT_EQ(second.start + 5, second.end);
    EXPECT_EQ("defgh", std::string(data.begin() + second.start, data.begin() + second.end));

    Bytes empty;
    AppendUInt32BE(empty, 0);
    EXPECT_TRUE(reader.ReadDirectory(empty.data(), (uint32_t)empty.size()));
    EXPECT_TRUE(reader.GetDirectory().empty());
}

TEST(WebStreamDirectory, EveryCutFailsWithTheDirectoryMessageAndClearsTheList)
{
    Bytes data = BuildDataPart({ { "a", "1" }, { "bb", "22" } });
    // The count word, then for each entry the name with its terminator and two words: 4 + 10 + 11
    // = 25 bytes. A cut at 25 or later would leave the directory whole.
    size_t directoryLength = 4 + (2 + 8) + (3 + 8);
    for (size_t length = 0; length < directoryLength; length++)
    {
        SCOPED_TRACE(length);
        KeepAllReader reader;
        // Fills the list with two entries first; without this the size check below could not tell
        // a cleared list from one that was never filled.
        ASSERT_TRUE(reader.ReadDirectory(data.data(), (uint32_t)data.size()));
        EXPECT_FALSE(reader.ReadDirectory(data.data(), (uint32_t)length));
        EXPECT_EQ(kCantReadDirectoryError, reader.GetError());
        // Fewer than two rather than none, because a cut inside the second entry may leave the
        // first one already added.
        EXPECT_LT(reader.GetDirectory().size(), 2u);
    }
}

TEST(WebStreamDirectory, AnEntryEndingPastTheThirtyTwoBitRangeIsRefused)
{
    Bytes data;
    AppendUInt32BE(data, 1);
    AppendCString(data, "a");
    // Start 0xfffffff0 plus length 0x20 is 0x100000010, which would wrap to an end of 0x10, before
    // the start.
    AppendUInt32BE(data, 0xfffffff0u);
    AppendUInt32BE(data, 0x20);
    KeepAllReader reader;
    EXPECT_FALSE(reader.ReadDirectory(data.data(), (uint32_t)data.size()));
    EXPECT_EQ(kCantReadDirectoryError, reader.GetError());
}
}

// The decision falls within the signature's 9 bytes: no later byte is looked at for a body
// that is no web stream, however long it is and however often the test is retried.
TEST(WebStreamHeader, TheSignatureDecidesWithinItsNineBytes)
{
    struct Case
    {
        std::string bytes;
        int result;
    };
    // A signature counts only with its zero terminator as ninth byte: "OrvexRaw" alone is still
    // open, while "OrvexRawX" is decided. The case with a leading zero passes its length, since
    // the literal would otherwise end at once.
    const Case cases[] = {
        { "", OrvexWebStream::kHeaderNeedsMoreBytes },
        { "Orvex", OrvexWebStream::kHeaderNeedsMoreBytes },
        { "OrvexRaw", OrvexWebStream::kHeaderNeedsMoreBytes },
        { "x", OrvexWebStream::kNotAWebStream },
        { "OrvexRawX", OrvexWebStream::kNotAWebStream },
        { "OrvexWebOrvexWeb", OrvexWebStream::kNotAWebStream },
        { std::string("\0OrvexRaw", 9), OrvexWebStream::kNotAWebStream },
        { std::string(1 << 20, 'x'), OrvexWebStream::kNotAWebStream },
    };
    for (const Case& c : cases)
    {
        Bytes bytes(c.bytes.begin(), c.bytes.end());
        OrvexWebStream::ScannedHeaderBytes() = 0;
        // The message is cut to 16 characters because one case is a megabyte long.
        EXPECT_EQ(c.result, Parse(bytes, bytes.size())) << c.bytes.substr(0, 16);
        EXPECT_LE(OrvexWebStream::ScannedHeaderBytes(), 9u);
    }
}

// The stream's worker reads the header from its first chunk: a header that does not fit there
// is none, so the test never needs more than a chunk.
TEST(WebStreamHeader, AHeaderBeyondTheFirstChunkIsNone)
{
    Bytes header;
    AppendCString(header, "OrvexRaw");
    AppendUInt32BE(header, 2);
    // The text alone fills a chunk, so with 13 bytes before it its terminator lies beyond the
    // first chunk. One byte short of a chunk the parser still asks for more; with a full chunk
    // present it gives up.
    std::string longText(OrvexWebStream::kChunkSize, 't');
    AppendCString(header, longText.c_str());
    EXPECT_EQ(OrvexWebStream::kHeaderNeedsMoreBytes, Parse(header, OrvexWebStream::kChunkSize - 1));
    OrvexWebStream::ScannedHeaderBytes() = 0;
    EXPECT_EQ(OrvexWebStream::kNotAWebStream, Parse(header, header.size()));
    EXPECT_LE(OrvexWebStream::ScannedHeaderBytes(), uint64_t(OrvexWebStream::kChunkSize));
}
