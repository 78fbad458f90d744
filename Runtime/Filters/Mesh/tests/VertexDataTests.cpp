#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Filters/Mesh/VertexData.h"

namespace
{
struct LayoutCase
{
    const char* name;
    std::vector<uint32_t> streamMasks; // empty: the default layout
    uint32_t channels;
    uint32_t vertexCount;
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

    data.Resize(3, kVertexChannelMaskVertex | kVertexChannelMaskNormal | kVertexChannelMaskColor);
    EXPECT_EQ(data.GetChannelStride(kShaderChannelVertex), 28u);
    v = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v[i].y, float(i) * 2);

    data.Resize(2, data.GetChannelMask());
    v = data.MakeChannelIteratorVector3f(kShaderChannelVertex);
    EXPECT_EQ(v[1].x, 1.0F);
    EXPECT_EQ(data.GetDataSize(), 56u);
    EXPECT_EQ(data.MakeChannelEndIterator<Vector3f>(kShaderChannelVertex).GetPointer(),
              reinterpret_cast<Vector3f*>(data.GetDataPtr() + 56));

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
    EXPECT_EQ(a.GetDataPtr(), nullptr);
    EXPECT_EQ(a.GetVertexCount(), 0u);
    EXPECT_EQ(b.GetDataPtr(), block);
    EXPECT_EQ(b.GetVertexCount(), 4u);
}

TEST(VertexDataCopy, CopiesBetweenLayouts)
{
    ChannelInfo from[kShaderChannelCount], to[kShaderChannelCount];
    from[kShaderChannelColor] = {4, 8};
    to[kShaderChannelColor] = {0, 4};
    uint8_t source[24] = {}, destination[12] = {};
    for (int i = 0; i < 3; ++i)
        std::memset(source + 4 + 8 * i, 10 + i, 4);
    CopyChannels(source, from, destination, to, kVertexChannelMaskColor | kVertexChannelMaskVertex, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(destination[4 * i + 3], 10 + i);
}
}
