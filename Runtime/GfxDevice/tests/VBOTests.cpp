/*
 * Checks the vertex channel size arithmetic and the take, release and draw protocol of the dynamic
 * vertex buffer held in client memory. The layout tests feed plain arrays to static VBO functions
 * and compare sizes, strides and copied values. The chunk tests share a fixture that counts logged
 * errors through a listener and owns a buffer whose draws are counted instead of issued. A chunk
 * is taken with GetChunk, written through the returned pointers, closed with ReleaseChunk and then
 * drawn; a test leaves that order only to see the fault refused.
 */
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Utilities/LogAssert.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace
{
TEST(VertexChannelTest, SizesAndStrides)
{
	// Bytes per channel in channel order. They add up to 60, the stride expected of the full mask
	// 0x3F.
	const int sizes[kShaderChannelCount] = { 12, 12, 4, 8, 8, 16 };
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
		EXPECT_EQ(sizes[channel], GetVertexChannelSize(channel));
	EXPECT_EQ(0, GetChannelMaskStride(0));
	EXPECT_EQ(16, GetChannelMaskStride((1 << kShaderChannelVertex) | (1 << kShaderChannelColor)));
	EXPECT_EQ(60, GetChannelMaskStride(0x3F));
	// Tries each subset of the channels, so a stride must be the plain sum of its channel sizes
	// with no padding added.
	for (uint32_t mask = 0; mask < (1u << kShaderChannelCount); ++mask)
	{
		int sum = 0;
		for (int channel = 0; channel < kShaderChannelCount; ++channel)
			sum += (mask & (1u << channel)) ? sizes[channel] : 0;
		EXPECT_EQ(sum, GetChannelMaskStride(mask)) << "mask " << mask;
	}
	EXPECT_EQ(12, GetChannelMaskStride(0xFFFFFFC0u | (1u << kShaderChannelVertex))) << "bits above the channels name none";

	VertexBufferData data;
	// The stream is given a full mask first, so the checks below show that InitVertexStreams
	// clears old state.
	data.streams[2].Reset(0x3F, 4);
	InitVertexStreams(data);
	for (const StreamInfo& stream : data.streams)
	{
		EXPECT_EQ(0u, stream.channelMask);
		EXPECT_EQ(0u, stream.stride);
		EXPECT_EQ(16u, stream.align);
	}
	// Bits 0 and 3 are set, so the stride is 12 + 8 = 20; the alignment of 16 does not round it up
	// to 32.
	data.streams[0].Reset(0x09, 16);
	EXPECT_EQ(20u, data.streams[0].stride);
}

// Mirrors the interleaved output: 12 bytes of position, then 4 of colour, 16 in all with no
// padding, so the copied bytes can be read by field.
struct PositionColor
{
	float position[3];
	uint8_t color[4];
};

TEST(VertexChannelTest, SeparateArraysInterleaveInChannelOrder)
{
	const int kCount = 10;
	std::vector<float> positions(kCount * 3);
	std::vector<uint8_t> colors(kCount * 4);
	for (int i = 0; i < kCount * 3; ++i)
		positions[i] = (float)i;
	// The 40 bytes run from 200 to 239 without a repeat, so a copy shifted by even one byte fails
	// the comparison.
	for (int i = 0; i < kCount * 4; ++i)
		colors[i] = (uint8_t)(200 + i % 50);
	VertexBufferData data;
	data.channelData[kShaderChannelVertex] = positions.data();
	data.channelData[kShaderChannelColor] = colors.data();
	data.vertexCount = kCount;
	EXPECT_EQ(16, VBO::GetVertexStreamsSize(data));
	EXPECT_EQ(160, VBO::GetVertexDataSize(data));

	std::vector<PositionColor> out(kCount);
	EXPECT_EQ(16, VBO::CopyVertexStreams(data, out.data()));
	for (int i = 0; i < kCount; ++i)
	{
		EXPECT_EQ(positions[i * 3 + 2], out[i].position[2]);
		EXPECT_EQ(0, std::memcmp(&colors[i * 4], out[i].color, 4)) << "colour at offset 12 of vertex " << i;
	}
}

TEST(VertexChannelTest, SharedSourceStrideSkipsChannelsNotCopied)
{
	// Source vertices of position, normal and one texture coordinate; only
	// position and the coordinate are taken.
	struct Source
	{
		float position[3], normal[3], uv[2];
	};
	Source source[3];
	for (int i = 0; i < 3; ++i)
		source[i] = Source{ { (float)i, 0, 0 }, { 9, 9, 9 }, { 10.0f + i, 20.0f + i } };
	VertexBufferData data;
	data.channelData[kShaderChannelVertex] = source[0].position;
	data.channelData[kShaderChannelTexCoord0] = source[0].uv;
	// Both channels step through the source by 32 bytes (3 + 3 + 2 floats), while the output packs
	// 3 + 2 floats into 20 bytes.
	data.sourceStride = sizeof(Source);
	data.vertexCount = 3;
	float out[3 * 5];
	EXPECT_EQ(20, VBO::CopyVertexStreams(data, out));
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ((float)i, out[i * 5]);
		// The coordinate follows the position directly, at float 3. A 9 here would mean that the
		// normal had been copied too.
		EXPECT_EQ(10.0f + i, out[i * 5 + 3]);
		EXPECT_EQ(20.0f + i, out[i * 5 + 4]);
	}
}

TEST(VertexChannelTest, IndexDataSizeNeedsAPointer)
{
	uint16_t indices[6] = {};
	// Six indices of 2 bytes make 12. Without a pointer the size is 0, whatever the count says.
	EXPECT_EQ(12, VBO::GetIndexDataSize(IndexBufferData{ indices, 6, 2 }));
	EXPECT_EQ(0, VBO::GetIndexDataSize(IndexBufferData{ nullptr, 6, 2 }));
}

// Counts draws instead of issuing them. DrawChunk counts only while the channel mask is nonzero,
// so the empty chunk test passes only if releasing an empty chunk leaves the mask at zero.
class CountingDynamicVBO : public ClientMemoryDynamicVBO
{
public:
	explicit CountingDynamicVBO(const DynamicMemoryRules& rules = kDynamicMemoryRulesES2) : ClientMemoryDynamicVBO(rules) {}
	void DrawChunk(const ChannelAssigns&, uint32_t) override
	{
		if (GetChannelMask() != 0)
			++draws;
	}
	int draws = 0;
};

class DynamicVBOTest : public ::testing::Test
{
protected:
	// Static because the log takes a plain function as its listener, which is why the counter is
	// static as well and must be zeroed in SetUp for each test.
	static void CountErrors(LogType type, const char*, va_list)
	{
		if (type == LogType_Error)
			++s_Errors;
	}
	void SetUp() override
	{
		s_Errors = 0;
		AddLogListener(CountErrors);
	}
	void TearDown() override { ClearLogListeners(); }

	static int s_Errors;
	CountingDynamicVBO vbo;
	const uint32_t kPositionColor = (1 << kShaderChannelVertex) | (1 << kShaderChannelColor);
};
int DynamicVBOTest::s_Errors = 0;

TEST_F(DynamicVBOTest, ChunkOffsetsFollowTheChannelsAndTheLockIsHeldUntilRelease)
{
	void* vertices = nullptr;
	void* indices = nullptr;
	ASSERT_TRUE(vbo.GetChunk(kPositionColor, 100, 300, kDrawIndexedTriangles, &vertices, &indices));
	EXPECT_TRUE(vbo.IsLocked());
	EXPECT_EQ(16u, vbo.GetStride());
	EXPECT_NE(nullptr, indices);
	vbo.ReleaseChunk(100, 300);
	EXPECT_FALSE(vbo.IsLocked());
	EXPECT_EQ(0u, vbo.GetChannelOffsets()[kShaderChannelVertex]);
	EXPECT_EQ(12u, vbo.GetChannelOffsets()[kShaderChannelColor]);
	EXPECT_EQ(0, s_Errors);
}

// The ES 2.0 blocks start at 8096 and 4096 bytes and grow by whole kilobytes into new
// blocks; the ES 1.x ones start at 32768 and 8096 bytes and grow to the exact size (vertices
// padded to 8 bytes) by reallocation, keeping what was written.
TEST_F(DynamicVBOTest, ClientMemoryStartsGrowsAndAlignsByTheDevicesRules)
{
	struct SizeCase
	{
		uint32_t stride, maxVertices, maxIndices;
		size_t vertexBytes, indexBytes;
	};
	struct Case
	{
		const char* device;
		const DynamicMemoryRules& rules;
		size_t vertexStart, indexStart;
		uintptr_t indexAlignment;
		std::vector<SizeCase> sizes;
		bool keepsContents;
	};
	// Each row gives stride, vertices and indices, then the expected bytes. For ES2, 65 vertices
	// of 16 bytes need 1040 and round up to 2048; for ES1, 3 vertices of 12 bytes need 36 and pad
	// to 40. Zero vertices still reserve some room, but zero indices reserve none.
	const Case cases[] = {
		{ "ES2", kDynamicMemoryRulesES2, 8096, 4096, 32,
			{ { 16, 0, 1, 1024, 1024 }, { 16, 64, 512, 1024, 1024 }, { 16, 65, 513, 2048, 2048 }, { 16, 1000, 0, 16384, 0 } }, false },
		{ "ES1", kDynamicMemoryRulesES1, 32768, 8096, 4,
			{ { 12, 3, 3, 40, 6 }, { 16, 3, 0, 48, 0 }, { 12, 0, 1, 96, 2 }, { 16, 1000, 513, 16000, 1026 } }, true },
	};
	for (const Case& c : cases)
	{
		CountingDynamicVBO memory(c.rules);
		EXPECT_EQ(c.vertexStart, memory.GetVertexCapacity()) << c.device;
		EXPECT_EQ(c.indexStart, memory.GetIndexCapacity()) << c.device;
		EXPECT_EQ(0u, (uintptr_t)memory.GetVertexData() % 32) << c.device;
		EXPECT_EQ(0u, (uintptr_t)memory.GetIndexData() % c.indexAlignment) << c.device;
		for (const SizeCase& size : c.sizes)
		{
			EXPECT_EQ(size.vertexBytes, memory.GetChunkVertexBytes(size.stride, size.maxVertices)) << c.device << " " << size.maxVertices;
			EXPECT_EQ(size.indexBytes, memory.GetChunkIndexBytes(size.maxIndices)) << c.device << " " << size.maxIndices;
		}

		// A chunk that fits leaves the blocks as they are.
		void* vertices = nullptr;
		void* indices = nullptr;
		ASSERT_TRUE(memory.GetChunk(kPositionColor, 100, 300, kDrawIndexedTriangles, &vertices, &indices));
		// Fills the chunk to its end, 100 vertices of 16 bytes and 300 indices of 2, so that the
		// last bytes can be looked for after the blocks have grown.
		std::memset(vertices, 0x5A, 1600);
		std::memset(indices, 0x3C, 600);
		memory.ReleaseChunk(100, 300);
		EXPECT_EQ(c.vertexStart, memory.GetVertexCapacity()) << c.device;
		EXPECT_EQ(c.indexStart, memory.GetIndexCapacity()) << c.device;

		// One that does not grows them, never shrinking later.
		const uint32_t manyVertices = 3000, manyIndices = 6000;
		// 48000 vertex bytes and 12000 index bytes exceed the starting blocks of both devices.
		ASSERT_TRUE(memory.GetChunk(kPositionColor, manyVertices, manyIndices, kDrawIndexedTriangles, &vertices, &indices));
		// Nothing was used, yet the capacity has grown: it follows the reservation and not the
		// released counts.
		memory.ReleaseChunk(0, 0);
		EXPECT_EQ(memory.GetChunkVertexBytes(16, manyVertices), memory.GetVertexCapacity()) << c.device;
		EXPECT_EQ(memory.GetChunkIndexBytes(manyIndices), memory.GetIndexCapacity()) << c.device;
		EXPECT_EQ(0u, (uintptr_t)memory.GetVertexData() % 32) << c.device;
		EXPECT_EQ(0u, (uintptr_t)memory.GetIndexData() % c.indexAlignment) << c.device;
		if (c.keepsContents)
		{
			// Byte 1599 and index 299 are the last ones written to the first chunk, so finding
			// them shows that the whole of it was carried over.
			EXPECT_EQ(0x5A, memory.GetVertexData()[1599]) << c.device;
			EXPECT_EQ(0x3C3C, memory.GetIndexData()[299]) << c.device;
		}
		const size_t grown = memory.GetVertexCapacity();
		ASSERT_TRUE(memory.GetChunk(kPositionColor, 4, 0, kDrawTriangleStrip, &vertices, &indices));
		memory.ReleaseChunk(4, 0);
		EXPECT_EQ(grown, memory.GetVertexCapacity()) << c.device;
	}
	EXPECT_EQ(0, s_Errors);
}

TEST_F(DynamicVBOTest, IndicesOnlyForIndexedModes)
{
	const int modes[] = { kDrawTriangleStrip, kDrawQuads };
	for (int mode : modes)
	{
		void* vertices = nullptr;
		// A non-null marker that GetChunk would have to overwrite to hand out index memory.
		void* untouched = &vertices;
		ASSERT_TRUE(vbo.GetChunk(kPositionColor, 8, 12, mode, &vertices, &untouched));
		EXPECT_EQ(&vertices, untouched) << "mode " << mode << " must leave the index pointer alone";
		vbo.ReleaseChunk(8, 0);
		EXPECT_EQ(kPositionColor, vbo.GetChannelMask());
	}
}

TEST_F(DynamicVBOTest, EmptyChunksDrawNothing)
{
	struct Case
	{
		int mode;
		uint32_t vertices, indices;
		bool draws;
	};
	// Indexed modes need both vertices and indices to draw; strips and quads need vertices only.
	const Case cases[] = {
		{ kDrawIndexedTriangles, 0, 3, false },
		{ kDrawIndexedTriangles, 3, 0, false },
		{ kDrawIndexedTriangleStrip, 4, 0, false },
		{ kDrawTriangleStrip, 0, 0, false },
		{ kDrawQuads, 0, 0, false },
		{ kDrawIndexedTriangles, 3, 3, true },
		{ kDrawTriangleStrip, 3, 0, true },
		{ kDrawQuads, 4, 0, true },
	};
	// The draw reads no channel assignment here.
	alignas(16) static const char kNoChannels[64] = {};
	const ChannelAssigns& noChannels = *reinterpret_cast<const ChannelAssigns*>(kNoChannels);
	for (const Case& c : cases)
	{
		void* vertices = nullptr;
		void* indices = nullptr;
		ASSERT_TRUE(vbo.GetChunk(kPositionColor, 4, 6, c.mode, &vertices, &indices));
		// The reservation is the same for each case, so the released counts alone decide whether
		// there is something to draw.
		vbo.ReleaseChunk(c.vertices, c.indices);
		vbo.draws = 0;
		vbo.DrawChunk(noChannels, 1);
		EXPECT_EQ(c.draws ? 1 : 0, vbo.draws) << "mode " << c.mode << ", " << c.vertices << " vertices, " << c.indices << " indices";
	}
}

TEST_F(DynamicVBOTest, ProtocolFaultsAreRefusedWithAnError)
{
	void* vertices = nullptr;
	void* indices = nullptr;
	vbo.ReleaseChunk(3, 3);
	EXPECT_EQ(1, s_Errors) << "release without a chunk";

	ASSERT_TRUE(vbo.GetChunk(kPositionColor, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
	EXPECT_FALSE(vbo.GetChunk(kPositionColor, 4, 6, kDrawIndexedTriangles, &vertices, &indices));
	EXPECT_EQ(2, s_Errors) << "a second chunk while one is open";
	// The refused second request left the first chunk open, so this release is faulted only for
	// its count: 40 against the 4 reserved.
	vbo.ReleaseChunk(40, 6);
	EXPECT_EQ(3, s_Errors) << "more vertices than reserved";
	EXPECT_EQ(4u, vbo.GetVertexCount()) << "clamped to the reservation";

	// One quad more than the limit. The request fails before the buffer is locked, so the next one
	// can succeed without a release.
	EXPECT_FALSE(vbo.GetChunk(kPositionColor, DynamicVBO::kMaxQuadVertices + 4, 0, kDrawQuads, &vertices, &indices));
	EXPECT_EQ(4, s_Errors) << "quads beyond the quad index list";
	EXPECT_FALSE(vbo.IsLocked());
	EXPECT_TRUE(vbo.GetChunk(kPositionColor, DynamicVBO::kMaxQuadVertices, 0, kDrawQuads, &vertices, &indices));
	vbo.ReleaseChunk(0, 0);
}

TEST_F(DynamicVBOTest, IndexRoomThatCannotBeSizedIsRefused)
{
	void* vertices = nullptr;
	void* indices = nullptr;
	// At 2 bytes each these indices need 0x1FFFFFFE0 bytes, which does not fit in 32 bits. The
	// refusal must leave the buffer unlocked and the vertex pointer unwritten.
	EXPECT_FALSE(vbo.GetChunk(kPositionColor, 4, 0xFFFFFFF0u, kDrawIndexedTriangles, &vertices, &indices));
	EXPECT_FALSE(vbo.IsLocked());
	EXPECT_EQ(nullptr, vertices);
}
}
