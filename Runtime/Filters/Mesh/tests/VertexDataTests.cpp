/*
 * Checks how vertex data is laid out in one block and what survives when that layout changes. The
 * layout cases compare offsets, strides and sizes with numbers worked out by hand. The resize
 * tests write positions through an iterator, resize, then make a new iterator and read them back,
 * since both the block and the stride may have changed. One of them replays several resizes and
 * compares the result with a new record sized once, so no trace of earlier layouts may remain. The
 * last test copies between two raw buffers without a record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Filters/Mesh/VertexData.h"

namespace
{
struct LayoutCase
{
    // This becomes part of the test's name, which GoogleTest limits to letters, digits and
    // underscores.
    const char* name;
    std::vector<uint32_t> streamMasks; // empty: the default layout
    uint32_t channels;
    uint32_t vertexCount;
    // The test indexes these lists by stream and by channel without a bounds check, so they need
    // an entry even for unused ones.
    std::vector<uint32_t> expectedOffsets; // per stream
    std::vector<uint32_t> expectedStrides;
    std::vector<int32_t> expectedChannelOffsets; // per channel, -1 absent
    uint32_t expectedDataSize;
};

class VertexLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(VertexLayouts, StreamsAndChannelsFollowTheMasks)
{
    const LayoutCase& c = GetParam();
    StreamInfo streams[kMaxVertexStreams];
    for (int i = 0; i < kMaxVertexStreams; ++i)
        streams[i].Reset(i < int(c.streamMasks.size()) ? c.streamMasks[i] : 0, kVertexStreamAlignment);
    VertexData data;
    data.Resize(c.vertexCount, c.channels, c.streamMasks.empty() ? nullptr : streams);
    for (int i = 0; i < kMaxVertexStreams; ++i)
    {
        EXPECT_EQ(data.GetStream(i).offset, c.expectedOffsets[i]) << "stream " << i;
        EXPECT_EQ(data.GetStream(i).stride, c.expectedStrides[i]) << "stream " << i;
    }
    for (int j = 0; j < kShaderChannelCount; ++j)
        EXPECT_EQ(data.GetChannel(j).offset, c.expectedChannelOffsets[j]) << "channel " << j;
    EXPECT_EQ(data.GetDataSize(), c.expectedDataSize);
    EXPECT_EQ(data.GetChannelMask(), c.channels);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32, 0u);
}

// A channel goes to the stream whose mask holds its bit: 35 is 1 + 2 + 32 and 28 is 4 + 8 + 16, so
// channels 0 and 1 fill stream 0 and channel 2 fills stream 1. Eleven vertices of 24 bytes end at
// 264, which rounds up to 272, a multiple of 16. Stream 1 adds 44 bytes and ends the block at 316,
// with no padding after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, VertexLayouts,
    ::testing::Values(
        LayoutCase{"VertexColorUv", {}, 1 | 4 | 8, 10, {0, 0, 0, 0}, {24, 0, 0, 0}, {0, -1, 12, 16, -1, -1}, 240},
        LayoutCase{"AllChannels", {}, 63, 2, {0, 0, 0, 0}, {60, 0, 0, 0}, {0, 12, 24, 28, 36, 44}, 120},
        LayoutCase{"TwoStreamsTen", {35, 28}, 1 | 2 | 4, 10, {0, 240, 0, 0}, {24, 4, 0, 0}, {0, 12, 240, -1, -1, -1},
                   280},
        LayoutCase{"TwoStreamsEleven", {35, 28}, 1 | 2 | 4, 11, {0, 272, 0, 0}, {24, 4, 0, 0},
                   {0, 12, 272, -1, -1, -1}, 316}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(VertexDataResize, KeepsKeptChannelsAndFirstVertices)
{
    VertexData data;
    data.Resize(3, kVertexChannelMaskVertex);
    StrideIterator<Vector3f> v = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    for (int i = 0; i < 3; ++i)
        v[i] = Vector3f(float(i), float(i) * 2, 0);

    // The added channels widen the stride from 12 to 28 bytes, so the old positions have to be
    // moved apart, not just copied as one run.
    data.Resize(3, kVertexChannelMaskVertex | kVertexChannelMaskNormal | kVertexChannelMaskColor);
    EXPECT_EQ(data.GetChannelStride(kShaderChannelVertex), 28u);
    v = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v[i].y, float(i) * 2);

    data.Resize(2, data.GetChannelMask());
    v = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    EXPECT_EQ(v[1].x, 1.0F);
    EXPECT_EQ(data.GetDataSize(), 56u);
    // Positions start at offset 0, so their end lies two strides of 28 bytes on, which here is
    // also the end of the block.
    EXPECT_EQ(data.MakeChannelEndIterator<Vector3f>(kShaderChannelVertex).GetPointer(),
              reinterpret_cast<Vector3f*>(data.GetDataPtr() + 56));

    // An emptied record still has a non-null pointer and its channel mask, which the next resize
    // reads back. A channel outside the mask gives a null iterator.
    data.Resize(0, data.GetChannelMask());
    EXPECT_EQ(data.GetDataSize(), 0u);
    EXPECT_NE(data.GetDataPtr(), nullptr);
    EXPECT_EQ(data.MakeChannelIteratorVector2f(kShaderChannelTexCoord0).GetPointer(), nullptr);

    // Emptied, filled again, grown far and shrunk far: the first vertices stay each time.
    data.Resize(2, data.GetChannelMask());
    EXPECT_EQ(data.GetDataSize(), 56u);
    v = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    for (int i = 0; i < 2; ++i)
        v[i] = Vector3f(float(i) + 5, 0, 0);
    data.Resize(40, data.GetChannelMask());
    EXPECT_EQ(data.GetDataSize(), 40u * 28u);
    v = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    EXPECT_EQ(v[1].x, 6.0F);
    v[39] = Vector3f(1, 2, 3);
    data.Resize(3, data.GetChannelMask());
    EXPECT_EQ(data.GetDataSize(), 84u);
    v = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    EXPECT_EQ(v[0].x, 5.0F);
    EXPECT_EQ(v[1].x, 6.0F);
}

TEST(VertexDataResize, SwapExchangesTheBlock)
{
    VertexData a, b;
    a.Resize(4, kVertexChannelMaskVertex);
    uint8_t* block = a.GetDataPtr();
    a.Swap(b);
    // A record that was never sized has a null pointer, unlike one resized to zero, and the swap
    // hands that state over.
    EXPECT_EQ(a.GetDataPtr(), nullptr);
    EXPECT_EQ(a.GetVertexCount(), 0u);
    EXPECT_EQ(b.GetDataPtr(), block);
    EXPECT_EQ(b.GetVertexCount(), 4u);
}

// However a record got to a count, channels and streams (emptied and filled again, laid out from
// stored streams first, swapped), it ends with the layout of a new record resized to them once,
// and the first vertices keep their positions.
TEST(VertexDataResize, EndsLaidOutAsANewRecordResizedOnce)
{
    struct Step
    {
        uint32_t count;
        uint32_t channels;
        bool twoStreams;
    };
    // The same-count case changes only the streams: colour starts at 96, after four 24-byte
    // vertices, and must move to offset 24 in the single default stream. Comparing count and
    // channels alone would miss that.
    struct Case
    {
        const char* name;
        std::vector<Step> steps; // the last is the one a new record takes
        bool swapFirst;          // the record is swapped with a two-stream one before the steps
    } cases[] = {
        {"emptied and filled again", {{5, 13, false}, {0, 13, false}, {7, 13, false}}, false},
        {"stored streams, then the default ones", {{10, 7, true}, {6, 7, false}}, false},
        {"the default streams, then stored ones", {{10, 7, false}, {0, 7, false}, {11, 7, true}}, false},
        {"the same count in the default streams", {{4, 7, true}, {4, 7, false}}, false},
        {"a channel added to the default streams", {{4, 5, false}, {0, 5, false}, {6, 7, false}}, false},
        {"swapped with a two-stream record", {{3, 7, false}, {5, 7, false}}, true},
    };
    StreamInfo twoStreams[kMaxVertexStreams];
    for (int i = 0; i < kMaxVertexStreams; ++i)
        twoStreams[i].Reset(i == 0 ? 35 : i == 1 ? 28 : 0, kVertexStreamAlignment);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        if (c.swapFirst)
        {
            VertexData other;
            other.Resize(2, 7, twoStreams);
            data.Resize(2, 7);
            data.Swap(other);
        }
        uint32_t kept = data.GetVertexCount();
        for (const Step& step : c.steps)
        {
            // Positions are rewritten in the current layout before each step, so the final check
            // depends on the last resize alone. A new record has no position channel yet, and its
            // null pointer skips the loop.
            if (StrideIterator<Vector3f> v = data.MakeChannelIteratorVector3f(kShaderChannelVertex); v.GetPointer())
                for (uint32_t i = 0; i < data.GetVertexCount(); ++i)
                    v[i] = Vector3f(float(i) + 1, 0, 0);
            // Each step overwrites this, leaving the smaller of the last two counts: going from 10
            // to 6 keeps 6, from 0 to 7 keeps none.
            kept = std::min(data.GetVertexCount(), step.count);
            data.Resize(step.count, step.channels, step.twoStreams ? twoStreams : nullptr);
        }
        const Step& last = c.steps.back();
        VertexData fresh;
        fresh.Resize(last.count, last.channels, last.twoStreams ? twoStreams : nullptr);
        for (int i = 0; i < kMaxVertexStreams; ++i)
        {
            EXPECT_EQ(data.GetStream(i).channelMask, fresh.GetStream(i).channelMask) << "stream " << i;
            EXPECT_EQ(data.GetStream(i).offset, fresh.GetStream(i).offset) << "stream " << i;
            EXPECT_EQ(data.GetStream(i).stride, fresh.GetStream(i).stride) << "stream " << i;
        }
        for (int j = 0; j < kShaderChannelCount; ++j)
            EXPECT_EQ(data.GetChannel(j), fresh.GetChannel(j)) << "channel " << j;
        EXPECT_EQ(data.GetChannelMask(), fresh.GetChannelMask());
        EXPECT_EQ(data.GetDataSize(), fresh.GetDataSize());
        EXPECT_EQ(data.GetVertexSize(), fresh.GetVertexSize());
        EXPECT_EQ(data.GetVertexCount(), last.count);
        StrideIterator<Vector3f> v = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
        for (uint32_t i = 0; i < kept; ++i)
            EXPECT_EQ(v[i].x, float(i) + 1) << "vertex " << i;
    }
}

TEST(VertexDataCopy, CopiesBetweenLayouts)
{
    ChannelInfo from[kShaderChannelCount], to[kShaderChannelCount];
    // The pair is offset, then stride: a colour sits 4 bytes into each 8-byte source vertex, and
    // the destination packs colours tightly.
    from[kShaderChannelColor] = {4, 8};
    to[kShaderChannelColor] = {0, 4};
    uint8_t source[24] = {}, destination[12] = {};
    for (int i = 0; i < 3; ++i)
        std::memset(source + 4 + 8 * i, 10 + i, 4);
    // The mask names the position channel too, though both tables leave it at its default. The
    // destination has room for three 4-byte colours and nothing else.
    CopyChannels(source, from, destination, to, kVertexChannelMaskColor | kVertexChannelMaskVertex, 3);
    // Reading the last byte of each colour catches a copy that stops short: for vertex 1, byte 7
    // must be 11.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(destination[4 * i + 3], 10 + i);
}
}
