#pragma once
// The vertex store of a mesh: one owned block holding up to six channels for a
// vertex count, arranged in up to four streams. Everything that touches
// vertices goes through the channel descriptors and stride iterators.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Numerics/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"

enum VertexChannelMask : uint32_t
{
    kVertexChannelMaskVertex = 1 << kShaderChannelVertex,
    kVertexChannelMaskNormal = 1 << kShaderChannelNormal,
    kVertexChannelMaskColor = 1 << kShaderChannelColor,
    kVertexChannelMaskTexCoord0 = 1 << kShaderChannelTexCoord0,
    kVertexChannelMaskTexCoord1 = 1 << kShaderChannelTexCoord1,
    kVertexChannelMaskTangent = 1 << kShaderChannelTangent,
    kVertexChannelMaskAll = 63
};

// The name by which shaders bind the channel ("VERTEX", "NORMAL", ...).
const char* GetVertexChannelName(int channel);

struct ChannelInfo
{
    int32_t offset = -1;
    uint32_t stride = 0;

    bool IsValid() const { return offset >= 0; }
    bool operator==(const ChannelInfo& other) const { return offset == other.offset && stride == other.stride; }
};

typedef StreamInfo VertexStreams[kMaxVertexStreams];

// All six channels interleaved in stream 0, 16-byte aligned streams.
const StreamInfo* GetDefaultVertexStreams();

template<class T>
class StrideIterator
{
public:
    StrideIterator() = default;
    StrideIterator(void* data, size_t stride) : m_Data(static_cast<uint8_t*>(data)), m_Stride(stride) {}

    T& operator*() const { return *reinterpret_cast<T*>(m_Data); }
    T* operator->() const { return reinterpret_cast<T*>(m_Data); }
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(m_Data + i * m_Stride); }
    StrideIterator& operator++() { m_Data += m_Stride; return *this; }
    StrideIterator operator++(int) { StrideIterator old = *this; m_Data += m_Stride; return old; }
    bool operator==(const StrideIterator& other) const { return m_Data == other.m_Data; }
    bool operator!=(const StrideIterator& other) const { return m_Data != other.m_Data; }
    T* GetPointer() const { return reinterpret_cast<T*>(m_Data); }
    size_t GetStride() const { return m_Stride; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Stride = 0;
};

class VertexData
{
public:
    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Rewrites the streams for the channels and count; returns the data size.
    uint32_t UpdateStreams(const StreamInfo* streams, uint32_t channels, uint32_t vertexCount);
    void UpdateChannelInfo(uint32_t channels, ChannelInfo outInfos[kShaderChannelCount]) const;
    // Changes count, channel set or layout, keeping the channels that stay.
    void Resize(uint32_t vertexCount, uint32_t channels, const StreamInfo* streams = nullptr);
    void Swap(VertexData& other);

    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    const StreamInfo& GetStream(int index) const { return m_Streams[index]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    // Null when the channel is absent.
    void* GetChannelDataPtr(int channel) const;
    uint32_t GetChannelStride(int channel) const { return m_Channels[channel].stride; }

    StrideIterator<Vector3f> MakeChannelIteratorVector3f(int channel) const { return MakeIterator<Vector3f>(channel); }
    StrideIterator<ColorRGBA32> MakeChannelIteratorColor() const { return MakeIterator<ColorRGBA32>(kShaderChannelColor); }
    StrideIterator<Vector2f> MakeChannelIteratorVector2f(int channel) const { return MakeIterator<Vector2f>(channel); }
    StrideIterator<Vector4f> MakeChannelIteratorVector4f() const { return MakeIterator<Vector4f>(kShaderChannelTangent); }
    template<class T>
    StrideIterator<T> MakeChannelEndIterator(int channel) const
    {
        void* begin = GetChannelDataPtr(channel);
        if (!begin)
            return StrideIterator<T>();
        return StrideIterator<T>(static_cast<uint8_t*>(begin) + size_t(m_Channels[channel].stride) * m_VertexCount,
                                 m_Channels[channel].stride);
    }

    // Bytes the layout needs for the count; a stored record must carry at least this.
    uint32_t GetLayoutSize() const;

private:
    template<class T>
    StrideIterator<T> MakeIterator(int channel) const
    {
        return StrideIterator<T>(GetChannelDataPtr(channel), m_Channels[channel].stride);
    }
    void ReplaceBlock(uint32_t dataSize);
    // Grows the kept block to the data size, or shrinks one far larger than it.
    void FitBlockToDataSize();
    // A stored block shorter than its layout needs: logged, and the record is left empty.
    void RefuseStoredData();
    void FreeBlock();

    // The streams come last: a default layout leaves all but the first empty, and a refill
    // reads none of them.
    uint8_t* m_Data = nullptr;
    uint32_t m_VertexSize = 0;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
    // Bytes the block holds before its padding: a layout emptied keeps its block, so a mesh
    // cleared and filled again every frame is not reallocated twice a frame.
    uint32_t m_Capacity = 0;
    // The channels the streams were last laid out for from the default streams, or none when they
    // came from elsewhere: a resize of those channels to another count then changes only the size.
    static constexpr uint32_t kNoDefaultLayout = UINT32_MAX;
    uint32_t m_DefaultLayoutChannels = kNoDefaultLayout;
    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
};

// Copies the channels of mask for the first vertexCount vertices between layouts.
void CopyChannels(const uint8_t* source, const ChannelInfo* sourceInfos, uint8_t* destination,
                  const ChannelInfo* destinationInfos, uint32_t mask, uint32_t vertexCount);

template<>
struct SerializeTraits<StreamInfo>
{
    static const char* GetTypeString() { return "StreamInfo"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    static void Transfer(StreamInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.channelMask, "channelMask", kHideInEditorMask);
        transfer.Transfer(data.offset, "offset", kHideInEditorMask);
        transfer.Transfer(data.stride, "stride", kHideInEditorMask);
        transfer.Transfer(data.align, "align", kHideInEditorMask);
    }
};

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    uint32_t channels = m_CurrentChannels;
    transfer.Transfer(channels, "m_CurrentChannels", kHideInEditorMask);
    transfer.Transfer(m_VertexCount, "m_VertexCount", kHideInEditorMask);
    transfer.Transfer(m_Streams[0], "m_Streams[0]");
    transfer.Transfer(m_Streams[1], "m_Streams[1]");
    transfer.Transfer(m_Streams[2], "m_Streams[2]");
    transfer.Transfer(m_Streams[3], "m_Streams[3]");

    if constexpr (TransferFunction::IsReading())
    {
        if (m_VertexCount != 0 && channels == 0)
            for (const StreamInfo& stream : m_Streams)
                channels |= stream.channelMask;
        channels &= kVertexChannelMaskAll;
        // Laid out again from a copy, so that stored offsets and strides are never kept;
        // a channel that no stored stream holds is dropped.
        StreamInfo stored[kMaxVertexStreams];
        std::copy(m_Streams, m_Streams + kMaxVertexStreams, stored);
        UpdateStreams(stored, channels, m_VertexCount);
        channels = 0;
        for (const StreamInfo& stream : m_Streams)
            channels |= stream.channelMask;
        UpdateChannelInfo(channels, m_Channels);
        m_CurrentChannels = channels;
        unsigned size = 0;
        transfer.TransferTypeless(&size, "m_DataSize", kHideInEditorMask);
        ReplaceBlock(size);
        transfer.TransferTypelessData(size, m_Data);
        if (m_DataSize < GetLayoutSize())
            RefuseStoredData();
    }
    else
    {
        unsigned size = m_DataSize;
        transfer.TransferTypeless(&size, "m_DataSize", kHideInEditorMask);
        transfer.TransferTypelessData(size, m_Data);
    }
}
