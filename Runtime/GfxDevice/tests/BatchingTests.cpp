// Static and dynamic batches on the real ES 1.x device: index and vertex
// output as tables, statistics, and a batched scene drawn against the same
// objects drawn one by one; the batch renderer's run handling.
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/tests/GfxDeviceGLFixture.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Context and device are made anew for each test, so frame statistics and buffers of one test
// don't reach the next. The shared channel assignment feeds position and colour only; tests that
// need more copy it and bind the extra channel.
class BatchingTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gl.Create(kEAGLRenderingAPIOpenGLES1));
		SetConsolePrintCallback([](int, const char*, va_list) {});
		device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES()));
		SetGfxDevice(device.get());
		device->SetViewport(0, 0, 8, 4);
		channels.Bind(kShaderChannelVertex, 1);
		channels.Bind(kShaderChannelColor, 2);
	}
	// Undoes SetUp in reverse: the global pointer is cleared before the device it points to dies,
	// and the context goes last so that the device's destructor still runs with a GL context.
	void TearDown() override
	{
		SetGfxDevice(nullptr);
		device.reset();
		SetConsolePrintCallback(nullptr);
		gl.Destroy();
	}
	std::vector<uint8_t> ReadAll()
	{
		std::vector<uint8_t> pixels(8 * 4 * 4);
		device->ReadScreenPixels(0, 0, 8, 4, pixels.data());
		return pixels;
	}
	void Clear()
	{
		// Black has a green byte of 0, which the scene test relies on when it counts covered
		// pixels by their green value.
		const float black[] = { 0, 0, 0, 1 };
		device->Clear(kGfxClearAll, black, 1.0f, 0);
	}

	GLContextFixture gl;
	std::unique_ptr<GfxDeviceGLES> device;
	ChannelAssigns channels;
};

IndexBufferData Indices(const std::vector<uint16_t>& indices)
{
	// The record only borrows the vector's storage. In calls such as Indices({ 0, 1, 2 }) the
	// temporary vector dies at the end of the statement, so the callee has to be done with the
	// indices by the time it returns.
	IndexBufferData data;
	data.indices = indices.data();
	data.count = (int)indices.size();
	return data;
}

TEST_F(BatchingTest, StaticBatchesConcatenateIndexRanges)
{
	struct Case
	{
		const char* what;
		bool strips;
		std::vector<std::vector<uint16_t>> meshes;
		std::vector<uint16_t> expected;
		uint32_t triangles;
	};
	// Strips are padded to an even length by repeating their last index, then joined by repeating
	// the last index of one and the first of the next. In the second case 0 1 2 gets a padding 2,
	// the join adds 2 and 3, and 3 4 5 6 begins at position 6; an even start keeps its winding.
	// The result has 3 + 1 + 2 + 4 = 10 indices, so 10 - 2 = 8 triangles, the degenerate ones
	// included.
	const Case cases[] = {
		{ "lists are concatenated unchanged", false, { { 0, 1, 2 }, { 3, 4, 5, 5, 6, 3 } }, { 0, 1, 2, 3, 4, 5, 5, 6, 3 }, 3 },
		{ "strips joined, odd ones padded", true, { { 0, 1, 2 }, { 3, 4, 5, 6 } }, { 0, 1, 2, 2, 2, 3, 3, 4, 5, 6 }, 8 },
		{ "an even strip needs no padding", true, { { 0, 1, 2, 3 }, { 4, 5, 6 } }, { 0, 1, 2, 3, 3, 4, 4, 5, 6, 6 }, 8 },
	};
	// Seven vertices cover the highest index, 6. All positions are zero because this test looks at
	// indices and counters, not at pixels.
	std::vector<float> positions(7 * 3, 0.0f);
	VertexBufferData vertices;
	InitVertexStreams(vertices);
	vertices.channelData[kShaderChannelVertex] = positions.data();
	vertices.vertexCount = 7;
	vertices.streams[0].channelMask = 1;
	vertices.streams[0].stride = 12;
	VBO* vbo = device->CreateVBO();
	vbo->UpdateVertexData(vertices);
	for (const Case& c : cases)
	{
		// Without the reset the counters would add up over the cases, and the expected single
		// batch and draw call would hold only for the first.
		device->ResetFrameStats();
		device->BeginStaticBatching(channels, c.strips);
		uint32_t first = 0;
		for (const std::vector<uint16_t>& mesh : c.meshes)
		{
			// Each mesh's indices sit after two leading ones of another mesh.
			std::vector<uint16_t> buffer{ 99, 99 };
			buffer.insert(buffer.end(), mesh.begin(), mesh.end());
			// The offset is in bytes: 4 skips the two leading 16-bit indices. If it were ignored,
			// 99 would turn up in the output.
			device->StaticBatchMesh(first, (uint32_t)mesh.size(), Indices(buffer), 4, (uint32_t)mesh.size());
			first += (uint32_t)mesh.size();
		}
		ASSERT_TRUE(IsStaticBatchOpen());
		// Copied while the batch is still open, since EndStaticBatching closes it.
		std::vector<uint16_t> got(GetStaticBatchIndices(), GetStaticBatchIndices() + GetStaticBatchIndexCount());
		EXPECT_EQ(c.expected, got) << c.what;
		device->EndStaticBatching(*vbo, Matrix4x4f::identity.GetPtr(), 1, c.triangles, 0, 0);
		EXPECT_FALSE(IsStaticBatchOpen());
		const GfxDeviceStats::Counters& counters = device->GetFrameStats().counters;
		EXPECT_EQ(1u, counters.batches) << c.what;
		EXPECT_EQ(2u, counters.batchedMeshes);
		EXPECT_EQ(c.triangles, counters.batchedTriangles) << c.what;
		// The counter sums the counts reported for the meshes, not distinct vertices: the first
		// case gives 3 + 6 = 9 although the buffer holds 7.
		EXPECT_EQ(first, counters.batchedVertices);
		EXPECT_EQ(1u, counters.drawCalls);
	}
	EXPECT_EQ(0xC000u, GfxDevice::GetBatchConstant());
	device->DeleteVBO(vbo);
}

// Position, normal and colour take 12 + 12 + 4 = 28 bytes in channel order. A chunk with exactly
// these three channels has the same layout, which lets the dynamic batch test read its output
// through this struct.
struct Vertex
{
	float position[3];
	float normal[3];
	uint8_t color[4];
};

// count vertices along x, each normal +y and red its index, and the record of them interleaved.
VertexBufferData InterleavedRow(std::vector<Vertex>& source, int count)
{
	// Sized before any address is taken: the returned record points into source, so the caller
	// must keep the vector alive and must not resize it while the record is in use.
	source.resize(count);
	for (int i = 0; i < count; ++i)
		source[i] = { { (float)i, 0, 0 }, { 0, 1, 0 }, { (uint8_t)i, 0, 0, 255 } };
	VertexBufferData interleaved;
	interleaved.channelData[kShaderChannelVertex] = &source[0].position;
	interleaved.channelData[kShaderChannelNormal] = &source[0].normal;
	interleaved.channelData[kShaderChannelColor] = &source[0].color;
	// The stride is what describes the data as interleaved; records with separate arrays leave it
	// at its default.
	interleaved.sourceStride = sizeof(Vertex);
	interleaved.vertexCount = count;
	return interleaved;
}

TEST_F(BatchingTest, DynamicBatchesRebaseIndicesAndTransformVertices)
{
	ChannelAssigns lit = channels;
	lit.Bind(kShaderChannelNormal, 3);
	const uint32_t mask = (1 << kShaderChannelVertex) | (1 << kShaderChannelNormal) | (1 << kShaderChannelColor);

	// Interleaved source: 14 vertices, the batch reads 4 from vertex 0 and 3 from vertex 10.
	std::vector<Vertex> source;
	VertexBufferData interleaved = InterleavedRow(source, 14);
	// Separate arrays: the same data as channels of their own.
	std::vector<float> positions, normals;
	// Copied from the same vertices, so both layouts have to produce one and the same table of
	// expected output.
	std::vector<uint8_t> colors;
	for (const Vertex& v : source)
	{
		positions.insert(positions.end(), v.position, v.position + 3);
		normals.insert(normals.end(), v.normal, v.normal + 3);
		colors.insert(colors.end(), v.color, v.color + 4);
	}
	VertexBufferData separate;
	separate.channelData[kShaderChannelVertex] = positions.data();
	separate.channelData[kShaderChannelNormal] = normals.data();
	separate.channelData[kShaderChannelColor] = colors.data();
	separate.vertexCount = 14;

	// The translation must show in positions but not in normals, and the scale in both. Between
	// them they reveal a normal treated as a point or one brought back to unit length.
	Matrix4x4f first, second;
	first.SetTranslate(Vector3f(0, 0, 5));
	second.SetScale(Vector3f(2, 2, 2));

	// Rebasing subtracts the mesh's first vertex and adds the vertices already in the chunk: index
	// 10 becomes 10 - 10 + 4 = 4, so meshB ends up as 4, 5, 6.
	const std::vector<uint16_t> meshA{ 0, 1, 2, 0, 2, 3 }, meshB{ 10, 11, 12 };
	for (const VertexBufferData* data : { &interleaved, &separate })
	{
		device->ResetFrameStats();
		// The sizes fit exactly: 4 + 3 vertices and 6 + 3 indices.
		ASSERT_TRUE(device->BeginDynamicBatching(lit, mask, 7, 9, false));
		device->DynamicBatchMesh(first.GetPtr(), *data, 0, 4, Indices(meshA), 0, 6);
		device->DynamicBatchMesh(second.GetPtr(), *data, 10, 3, Indices(meshB), 0, 3);
		device->EndDynamicBatching(1, 3);

		// The chunk lies in client memory and can still be read after EndDynamicBatching has drawn
		// it; the next batch replaces its contents.
		const ClientMemoryDynamicVBO& chunk = static_cast<ClientMemoryDynamicVBO&>(device->GetDynamicVBO());
		std::vector<uint16_t> indices(chunk.GetIndexData(), chunk.GetIndexData() + chunk.GetIndexCount());
		EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2, 0, 2, 3, 4, 5, 6 }), indices);
		ASSERT_EQ(7u, chunk.GetVertexCount());
		ASSERT_EQ(sizeof(Vertex), chunk.GetStride());
		const Vertex* out = reinterpret_cast<const Vertex*>(chunk.GetVertexData());
		struct Expected
		{
			float x, z, normalY;
			uint8_t red;
		};
		// Source vertex 10 has x = 10, normal y = 1 and red 10; scaled by 2 it comes out with x =
		// 20 and normal y = 2, while the colour stays 10. Vertices 0 to 3 keep their x and move to
		// z = 5.
		const Expected expected[] = { { 0, 5, 1, 0 }, { 1, 5, 1, 1 }, { 2, 5, 1, 2 }, { 3, 5, 1, 3 },
			{ 20, 0, 2, 10 }, { 22, 0, 2, 11 }, { 24, 0, 2, 12 } };
		for (int i = 0; i < 7; ++i)
		{
			EXPECT_FLOAT_EQ(expected[i].x, out[i].position[0]) << i;
			EXPECT_FLOAT_EQ(expected[i].z, out[i].position[2]) << i;
			EXPECT_FLOAT_EQ(expected[i].normalY, out[i].normal[1]) << "normals are not renormalised, vertex " << i;
			EXPECT_EQ(expected[i].red, out[i].color[0]) << i;
		}
		const GfxDeviceStats::Counters& counters = device->GetFrameStats().counters;
		EXPECT_EQ(1u, counters.batches);
		EXPECT_EQ(2u, counters.batchedMeshes);
		EXPECT_EQ(3u, counters.batchedTriangles);
		EXPECT_EQ(7u, counters.batchedVertices);
		EXPECT_EQ(1u, counters.drawCalls);
	}

	// Strips in a dynamic batch: rebased, joined and padded like static ones.
	ASSERT_TRUE(device->BeginDynamicBatching(lit, mask, 7, 16, true));
	// The second strip reads vertices 10 to 13, the reason the source has 14, and is rebased to 3
	// to 6. Padding and joining bring the 7 mesh indices to 10, within the 16 asked for.
	device->DynamicBatchMesh(first.GetPtr(), separate, 0, 3, Indices({ 0, 1, 2 }), 0, 3);
	device->DynamicBatchMesh(first.GetPtr(), separate, 10, 4, Indices({ 10, 11, 12, 13 }), 0, 4);
	device->EndDynamicBatching(1, 8);
	const ClientMemoryDynamicVBO& chunk = static_cast<ClientMemoryDynamicVBO&>(device->GetDynamicVBO());
	std::vector<uint16_t> indices(chunk.GetIndexData(), chunk.GetIndexData() + chunk.GetIndexCount());
	EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2, 2, 2, 3, 3, 4, 5, 6 }), indices);
}

// Every channel of a dynamic batch, in channel order: positions as points, normals and tangent
// xyz through the 3 x 3 part (tangent w kept), colour and both texture coordinates copied, and
// zeros for a channel of the chunk the mesh lacks; bit for bit the plain arithmetic.
TEST_F(BatchingTest, DynamicBatchesWriteEachChannelOfTheChunk)
{
	const uint32_t all = (1u << kShaderChannelCount) - 1;
	// Bytes per channel in channel order; their sum, 60, is the stride the chunk must have when
	// every channel is present.
	const int sizes[kShaderChannelCount] = { 12, 12, 4, 8, 8, 16 };
	std::vector<float> channelData[kShaderChannelCount];
	// Each channel gets size / 4 floats for each of five vertices, with values that differ between
	// channels so that mixed-up channels show. The colour's four bytes are the bits of one float;
	// they are only copied and compared, so their meaning as a colour doesn't matter.
	for (int channel = 0; channel < kShaderChannelCount; ++channel)
		for (int i = 0; i < 5 * sizes[channel] / 4; ++i)
			channelData[channel].push_back(0.37f * float(i + 1) - 0.9f * float(channel));
	Matrix4x4f matrix;
	// Translation, rotation and an uneven, partly negative scale are combined, so a vector that
	// wrongly picks up the translation, or a simplified matrix product, gives different bits.
	matrix.SetTRS(Vector3f(1.5f, -2, 0.25f), Quaternionf(0.1f, 0.7f, -0.2f, 0.678f), Vector3f(2, 0.5f, -3));

	// -1 lacks nothing. In the other rounds one source pointer is null while the chunk still asks
	// for all six channels, so the stride stays 60.
	for (const int lacking : { -1, int(kShaderChannelNormal), int(kShaderChannelTexCoord1), int(kShaderChannelTangent) })
	{
		VertexBufferData data;
		for (int channel = 0; channel < kShaderChannelCount; ++channel)
			data.channelData[channel] = channel == lacking ? nullptr : channelData[channel].data();
		data.vertexCount = 5;
		ASSERT_TRUE(device->BeginDynamicBatching(channels, all, 3, 3, false));
		// The batch starts at source vertex 2, so output vertex v corresponds to source vertex 2 +
		// v.
		device->DynamicBatchMesh(matrix.GetPtr(), data, 2, 3, Indices({ 2, 3, 4 }), 0, 3);
		device->EndDynamicBatching(1, 1);

		const ClientMemoryDynamicVBO& chunk = static_cast<ClientMemoryDynamicVBO&>(device->GetDynamicVBO());
		ASSERT_EQ(3u, chunk.GetVertexCount());
		ASSERT_EQ(60u, chunk.GetStride());
		const uint8_t* out = static_cast<const uint8_t*>(chunk.GetVertexData());
		for (int v = 0; v < 3; ++v)
			for (int channel = 0; channel < kShaderChannelCount; ++channel)
			{
				// Stays zero for the lacking channel, which is the output wanted there.
				float expected[4] = {};
				if (channel != lacking)
				{
					// The offset counts floats: for a texture coordinate and v = 1 it is 3 * 8 / 4
					// = 6.
					std::memcpy(expected, channelData[channel].data() + (2 + v) * sizes[channel] / 4, sizes[channel]);
					const Vector3f xyz(expected[0], expected[1], expected[2]);
					const bool point = channel == kShaderChannelVertex;
					if (point || channel == kShaderChannelNormal || channel == kShaderChannelTangent)
					{
						const Vector3f moved = point ? matrix.MultiplyPoint3(xyz) : matrix.MultiplyVector3(xyz);
						// The fourth float is left as copied, which is how a tangent keeps its w.
						expected[0] = moved.x, expected[1] = moved.y, expected[2] = moved.z;
					}
				}
				// Comparing bytes makes even a last-bit rounding difference or a zero of the other
				// sign fail.
				EXPECT_EQ(0, std::memcmp(expected, out, sizes[channel])) << "vertex " << v << " channel " << channel
																	  << " lacking " << lacking;
				// Channels are packed without gaps, so stepping by each size also moves from one
				// vertex to the next.
				out += sizes[channel];
			}
	}
}

// Interleaved mesh data goes through the installed kernel, once a mesh, from its first vertex;
// separate arrays, and a chunk channel the mesh lacks (zeros), stay on the per-vertex path.
struct KernelCall
{
	const void* channels[kShaderChannelCount];
	void* destination;
	int count, stride;
	// Element 12 is the x translation, enough to tell that the mesh's own matrix arrived.
	float matrix12;
};
// Global because the kernel is a plain function with no argument for caller state; each case
// clears it first.
std::vector<KernelCall> g_KernelCalls;

void RecordKernelCall(const void* const channels[kShaderChannelCount], void* destination, const Matrix4x4f& matrix,
	int count, int stride)
{
	// The pointers are copied out of the array, so the record doesn't depend on how long the
	// caller keeps it.
	KernelCall call = { {}, destination, count, stride, matrix.m_Data[12] };
	std::copy(channels, channels + kShaderChannelCount, call.channels);
	g_KernelCalls.push_back(call);
	// Fills 16 bytes a vertex, the 12 of a position and 4 of a colour. This is right only for
	// chunks with just those two channels, the only ones expected to reach the kernel here.
	std::memset(destination, 0xAB, (size_t)count * 16);
}

TEST_F(BatchingTest, InterleavedSourcesGoThroughTheVertexKernel)
{
	const uint32_t positionColor = (1 << kShaderChannelVertex) | (1 << kShaderChannelColor);
	std::vector<Vertex> source;
	const VertexBufferData interleaved = InterleavedRow(source, 8);
	// The contents are never checked; these arrays only have to be readable for 8 vertices.
	std::vector<float> positions(3 * 8);
	std::vector<uint8_t> colors(4 * 8);
	VertexBufferData separate;
	separate.channelData[kShaderChannelVertex] = positions.data();
	separate.channelData[kShaderChannelColor] = colors.data();
	separate.vertexCount = 8;
	Matrix4x4f move;
	move.SetTranslate(Vector3f(3, 0, 0));

	struct Case
	{
		const char* name;
		const VertexBufferData* data;
		uint32_t chunkChannels;
		bool throughKernel;
	};
	const Case cases[] = {
		{ "interleaved", &interleaved, positionColor, true },
		{ "separate arrays", &separate, positionColor, false },
		{ "a chunk channel the mesh lacks", &interleaved, positionColor | (1 << kShaderChannelTexCoord0), false },
	};
	// Set through a free function, not on the device, so it is taken out again at the end for the
	// tests that expect real vertex output.
	SetBatchVertexTransform(&RecordKernelCall);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		g_KernelCalls.clear();
		ASSERT_TRUE(device->BeginDynamicBatching(channels, c.chunkChannels, 8, 9, false));
		device->DynamicBatchMesh(move.GetPtr(), *c.data, 0, 2, Indices({ 0, 1, 0 }), 0, 3);
		// Starting at vertex 5 shows whether the kernel gets pointers already moved to the mesh's
		// first vertex, here 5 * 28 = 140 bytes into the source.
		device->DynamicBatchMesh(move.GetPtr(), *c.data, 5, 3, Indices({ 5, 6, 7 }), 0, 3);
		device->EndDynamicBatching(1, 2);
		const ClientMemoryDynamicVBO& chunk = static_cast<ClientMemoryDynamicVBO&>(device->GetDynamicVBO());
		ASSERT_EQ(5u, chunk.GetVertexCount());
		if (!c.throughKernel)
		{
			EXPECT_TRUE(g_KernelCalls.empty());
			continue;
		}
		ASSERT_EQ(2u, g_KernelCalls.size());
		const uint8_t* out = static_cast<const uint8_t*>(chunk.GetVertexData());
		const int firstVertices[2] = { 0, 5 }, counts[2] = { 2, 3 };
		for (int i = 0; i < 2; ++i)
		{
			const KernelCall& call = g_KernelCalls[i];
			EXPECT_EQ(&source[firstVertices[i]].position, call.channels[kShaderChannelVertex]);
			EXPECT_EQ(&source[firstVertices[i]].color, call.channels[kShaderChannelColor]);
			EXPECT_EQ(nullptr, call.channels[kShaderChannelNormal]) << "only the chunk's channels";
			EXPECT_EQ(counts[i], call.count);
			EXPECT_EQ((int)sizeof(Vertex), call.stride);
			EXPECT_EQ(3.0f, call.matrix12);
		}
		// The first mesh wrote 2 vertices of 16 bytes, so the second begins at byte 32. The last
		// of the 80 bytes must still hold the kernel's fill, meaning nothing rewrote the vertices
		// afterwards.
		EXPECT_EQ(out + 2 * 16, g_KernelCalls[1].destination) << "the second mesh follows the first in the chunk";
		EXPECT_EQ(0xAB, out[5 * 16 - 1]);
	}
	SetBatchVertexTransform(nullptr);
}

// Eight small quads in a row, one per pixel column, each its own colour.
struct Scene
{
	// The record in data points into this vector, so it must not grow after construction, and a
	// copied Scene would still refer to the original's vertices.
	std::vector<Vertex> quad;
	std::vector<uint16_t> indices{ 0, 1, 2, 0, 2, 3 };
	std::vector<Matrix4x4f> placements;
	VertexBufferData data;

	Scene()
	{
		// On the 8 by 4 viewport a quad 0.25 wide and 1 high covers one column and two rows of the
		// -1 to 1 range.
		const float corners[4][2] = { { 0, 0 }, { 0.25f, 0 }, { 0.25f, 1 }, { 0, 1 } };
		for (int i = 0; i < 8; ++i)
			for (const auto& c : corners)
				quad.push_back({ { c[0], c[1], 0 }, { 0, 0, 1 }, { (uint8_t)(30 * i), (uint8_t)(255 - 30 * i), 128, 255 } });
		for (int i = 0; i < 8; ++i)
		{
			// Even quads take the upper half and odd ones the lower; x runs from -1 for the first
			// to 0.75 for the last, so no two overlap.
			Matrix4x4f m;
			m.SetTranslate(Vector3f(-1 + 0.25f * i, i % 2 ? -1.0f : 0.0f, 0));
			placements.push_back(m);
		}
		data.channelData[kShaderChannelVertex] = &quad[0].position;
		data.channelData[kShaderChannelColor] = &quad[0].color;
		// One record serves both ways of drawing: dynamic batching reads the channel pointers with
		// sourceStride, while the vertex buffer upload takes its layout from stream 0. The
		// stream's mask has to include the normals, since they lie between position and colour in
		// the 28 bytes.
		data.sourceStride = sizeof(Vertex);
		data.vertexCount = (int)quad.size();
		InitVertexStreams(data);
		data.streams[0].channelMask = (1 << kShaderChannelVertex) | (1 << kShaderChannelNormal) | (1 << kShaderChannelColor);
		data.streams[0].stride = sizeof(Vertex);
		data.channelData[kShaderChannelNormal] = &quad[0].normal;
	}
};

TEST_F(BatchingTest, ABatchedSceneLooksLikeTheObjectsDrawnOneByOne)
{
	Scene scene;
	VBO* vbo = device->CreateVBO();
	vbo->UpdateVertexData(scene.data);
	IndexBufferData indices = Indices(scene.indices);
	vbo->UpdateIndexData(indices);

	Clear();
	device->ResetFrameStats();
	for (int i = 0; i < 8; ++i)
	{
		device->SetWorldMatrix(scene.placements[i].GetPtr());
		// All quads share one vertex buffer, so the indices of quad i are moved by 4 * i: quad 3
		// uses 12, 13, 14, 12, 14, 15.
		std::vector<uint16_t> shifted;
		for (uint16_t index : scene.indices)
			shifted.push_back((uint16_t)(index + 4 * i));
		vbo->DrawCustomIndexed(channels, shifted.data(), 6, kTopologyTriangles, 2, 4 * i, 4 * i + 4, 4, 0, 0);
	}
	const std::vector<uint8_t> oneByOne = ReadAll();
	EXPECT_EQ(8u, device->GetFrameStats().counters.drawCalls);

	Clear();
	device->ResetFrameStats();
	// Normals are left out although the mesh has them; the chunk takes only the channels asked
	// for. The sizes are 8 * 4 = 32 vertices and 8 * 6 = 48 indices.
	const uint32_t mask = (1 << kShaderChannelVertex) | (1 << kShaderChannelColor);
	ASSERT_TRUE(device->BeginDynamicBatching(channels, mask, 32, 48, false));
	for (int i = 0; i < 8; ++i)
	{
		std::vector<uint16_t> shifted;
		for (uint16_t index : scene.indices)
			shifted.push_back((uint16_t)(index + 4 * i));
		device->DynamicBatchMesh(scene.placements[i].GetPtr(), scene.data, 4 * i, 4, Indices(shifted), 0, 6);
	}
	device->EndDynamicBatching(1, 16);
	const std::vector<uint8_t> batched = ReadAll();
	EXPECT_EQ(1u, device->GetFrameStats().counters.drawCalls);
	// The batch's vertices already carry their placements, so equal pixels also mean that no
	// object's world matrix was applied to them a second time.
	EXPECT_EQ(oneByOne, batched);
	// The scene is not empty: every column holds its quad's colour somewhere.
	int lit = 0;
	// Byte 1 of a pixel is green, at least 255 - 30 * 7 = 45 in a quad and 0 in the background.
	// Eight quads of two pixels make 16.
	for (size_t i = 0; i < batched.size(); i += 4)
		lit += batched[i + 1] != 0;
	EXPECT_EQ(16, lit);
	device->DeleteVBO(vbo);
}

// Renderers the batcher hands its runs to, recording what it asked.
struct Recorded
{
	// Holds the subset numbers of renderers drawn alone, whereas batchSizes holds the instance
	// count of each batch; a 3 means something different in each.
	std::vector<int> singles;
	std::vector<int> batchSizes;
};
Recorded s_Recorded;

BaseRenderer* FakeRenderer(int type)
{
	// The type number itself is stored as the pointer, and the rendererType hook reads it back.
	// Such a pointer must never be dereferenced, so the hooks have to be installed before the
	// first Add.
	return reinterpret_cast<BaseRenderer*>((intptr_t)type);
}

TEST_F(BatchingTest, BatchRendererCollectsRunsOfMeshRenderers)
{
	BatchRendererHooks hooks;
	hooks.rendererType = [](BaseRenderer* r) { return (int)reinterpret_cast<intptr_t>(r); };
	hooks.render = [](BaseRenderer*, int subset, const ChannelAssigns&) { s_Recorded.singles.push_back(subset); };
	hooks.renderBatch = [](const BatchInstance*, int count, const ChannelAssigns&) { s_Recorded.batchSizes.push_back(count); };
	SetBatchRendererHooks(hooks);
	s_Recorded = Recorded();
	ChannelAssigns other = channels;
	other.Bind(kShaderChannelTexCoord0, 5);
	{
		// The inner scope ends the batcher's life before the hooks are removed and while both
		// channel assignments still exist.
		BatchRenderer batcher;
		const Matrix4x4f& m = Matrix4x4f::identity;
		batcher.Add(FakeRenderer(kRendererTypeMesh), 0, &channels, m, 1);
		batcher.Add(FakeRenderer(kRendererTypeMesh), 1, &channels, m, 1);
		batcher.Add(FakeRenderer(kRendererTypeMesh), 2, &channels, m, 1);
		EXPECT_EQ(3u, batcher.GetPending().size());
		batcher.Add(FakeRenderer(4), 3, &channels, m, 1);   // a particle renderer draws alone at once
		EXPECT_EQ((std::vector<int>{ 3 }), s_Recorded.singles);
		batcher.Add(FakeRenderer(kRendererTypeMesh), 4, &other, m, 1);   // new channels flush the run of three
		EXPECT_EQ((std::vector<int>{ 3 }), s_Recorded.batchSizes);
		batcher.Flush();   // a run of one is drawn by its renderer
		// Subset 4 went through the single-renderer hook, so no batch of size one was recorded.
		EXPECT_EQ((std::vector<int>{ 3, 4 }), s_Recorded.singles);
		EXPECT_TRUE(batcher.GetPending().empty());

		// A pass that generates texture coordinates from positions draws immediately.
		device->SetTexture(0, 1, kTexDim2D);
		// Set only now because the runs above need a state in which batching is allowed.
		device->SetTextureTransform(0, kTexDim2D, kTexGenEyeLinear, true, nullptr);
		batcher.Add(FakeRenderer(kRendererTypeMesh), 5, &channels, m, 1);
		EXPECT_TRUE(batcher.GetPending().empty());
		EXPECT_EQ(5, s_Recorded.singles.back());
	}
	SetBatchRendererHooks(BatchRendererHooks());
}
}
