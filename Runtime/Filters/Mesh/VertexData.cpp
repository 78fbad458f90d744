/*
 * Owns one block of vertex memory and the layout that places channels in it. UpdateStreams gives
 * each stream its channels, stride and aligned offset, and UpdateChannelInfo then derives each
 * channel's offset and stride from the streams. Resize either refits the block in place or moves
 * the shared channels into a new one through CopyChannels. Streams, channel infos, counts and
 * block must describe the same layout, so Swap exchanges them together.
 */
#include "Runtime/Filters/Mesh/VertexData.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kVertexBlockAlignment = 32;
// Blocks are allocated this many bytes longer than m_Capacity, which counts the data alone.
const int kVertexBlockPadding = 16;

struct DefaultStreams
{
    StreamInfo streams[kMaxVertexStreams];
    DefaultStreams()
    {
        streams[0].Reset(kVertexChannelMaskAll, kVertexStreamAlignment);
        for (int i = 1; i < kMaxVertexStreams; ++i)
            streams[i].Reset(0, kVertexStreamAlignment);
    }
};

bool SameStreams(const StreamInfo* a, const StreamInfo* b)
{
    for (int i = 0; i < kMaxVertexStreams; ++i)
        if (a[i].channelMask != b[i].channelMask || a[i].offset != b[i].offset || a[i].stride != b[i].stride ||
            a[i].align != b[i].align)
            return false;
    return true;
}

// A stored alignment that is not a power of two would make the rounding meaningless.
uint32_t SaneAlignment(uint32_t align)
{
    // For example, 24 & 23 is 16, not 0, so 24 gives way to the default, while 16 & 15 is 0 and 16
    // stays. Values above 4096 are replaced too.
    return (align != 0 && (align & (align - 1)) == 0 && align <= 4096) ? align : kVertexStreamAlignment;
}
}

const char* GetVertexChannelName(int channel)
{
    static const char* const kNames[kShaderChannelCount] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1",
                                                            "TANGENT"};
    return channel >= 0 && channel < kShaderChannelCount ? kNames[channel] : "";
}

// UpdateStreams recognises the default layout by this address, not by content, so a copy of the
// array counts as a custom layout.
const StreamInfo* GetDefaultVertexStreams()
{
    static const DefaultStreams defaults;
    return defaults.streams;
}

VertexData::VertexData()
{
    std::memcpy(m_Streams, GetDefaultVertexStreams(), sizeof(m_Streams));
}

VertexData::~VertexData()
{
    FreeBlock();
}

void VertexData::FreeBlock()
{
    if (m_Data)
        ORVEX_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_Capacity = 0;
}

// Discards the old contents and clears the new block, padding included. Streams, channel infos and
// vertex count are not touched.
void VertexData::ReplaceBlock(uint32_t dataSize)
{
    FreeBlock();
    m_DataSize = dataSize;
    m_Capacity = dataSize;
    m_Data = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemVertexData, size_t(dataSize) + kVertexBlockPadding,
                                                        kVertexBlockAlignment));
    std::memset(m_Data, 0, size_t(dataSize) + kVertexBlockPadding);
}

// Returns the bytes the layout needs but leaves m_DataSize, m_CurrentChannels and m_VertexCount
// for the caller to set. Null streams mean the default layout.
uint32_t VertexData::UpdateStreams(const StreamInfo* streams, uint32_t channels, uint32_t vertexCount)
{
    if (!streams)
        streams = GetDefaultVertexStreams();
    if (streams == m_Streams && channels == m_CurrentChannels && vertexCount == m_VertexCount)
    {
        if (m_VertexSize == 0)
            for (const StreamInfo& stream : m_Streams)
                if (stream.channelMask)
                    m_VertexSize += stream.stride;
        return m_DataSize;
    }
    m_DefaultLayoutChannels = streams == GetDefaultVertexStreams() ? channels : kNoDefaultLayout;
    if (streams != m_Streams)
        std::memcpy(m_Streams, streams, sizeof(m_Streams));

    uint64_t running = 0;
    uint32_t vertexSize = 0;
    uint32_t claimed = 0;
    for (StreamInfo& stream : m_Streams)
    {
        // A channel claimed by an earlier stream is not placed twice.
        uint32_t mask = channels & stream.channelMask & ~claimed;
        claimed |= mask;
        uint32_t align = SaneAlignment(stream.align);
        stream.Reset(mask, align);
        if (!mask)
            continue;
        // Rounds up to the alignment: after 100 bytes, an alignment of 16 gives 115 & ~15 = 112.
        uint64_t offset = (running + align - 1) & ~uint64_t(align - 1);
        stream.offset = uint32_t(offset);
        running = offset + uint64_t(stream.stride) * vertexCount;
        vertexSize += stream.stride;
    }
    m_VertexSize = vertexSize;
    return uint32_t(running);
}

void VertexData::UpdateChannelInfo(uint32_t channels, ChannelInfo outInfos[kShaderChannelCount]) const
{
    for (int j = 0; j < kShaderChannelCount; ++j)
        outInfos[j] = ChannelInfo();
    for (const StreamInfo& stream : m_Streams)
    {
        uint32_t present = channels & stream.channelMask;
        uint32_t running = 0;
        // Only the stream's channels are visited, lowest first as a walk of all would meet them.
        for (uint32_t left = present & ((1u << kShaderChannelCount) - 1); left != 0; left &= left - 1)
        {
            // Clearing the lowest bit after each turn makes a mask of 0b1010 visit channels 1 and
            // 3, and the loop ends before the bit count, undefined for zero, could meet one.
            const int j = __builtin_ctz(left);
            // A channel already placed by an earlier stream takes no room in this one.
            if (outInfos[j].IsValid())
                continue;
            outInfos[j].offset = int32_t(stream.offset + running);
            outInfos[j].stride = stream.stride;
            running += GetVertexChannelSize(j);
        }
    }
}

uint32_t VertexData::GetLayoutSize() const
{
    // Takes the furthest end among the streams in use, so their offsets may come in any order. A
    // total beyond 32 bits is capped, since wrapping would make it look small.
    uint64_t end = 0;
    for (const StreamInfo& stream : m_Streams)
        if (stream.channelMask)
            end = std::max<uint64_t>(end, uint64_t(stream.offset) + uint64_t(stream.stride) * m_VertexCount);
    return end > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(end);
}

void VertexData::Resize(uint32_t vertexCount, uint32_t channels, const StreamInfo* streams)
{
    channels &= kVertexChannelMaskAll;
    if (!streams && m_Data && channels == m_CurrentChannels && channels == m_DefaultLayoutChannels)
    {
        // The default layout keeps every channel in stream 0 from offset 0, so for the same channels
        // the streams and channel infos stay as they are and only the size follows the count.
        m_DataSize = uint32_t(uint64_t(m_Streams[0].stride) * vertexCount);
        FitBlockToDataSize();
        m_VertexCount = vertexCount;
        return;
    }
    ChannelInfo oldInfos[kShaderChannelCount];
    std::copy(m_Channels, m_Channels + kShaderChannelCount, oldInfos);
    uint32_t oldCount = m_VertexCount;
    uint32_t oldChannels = m_CurrentChannels;

    // The new streams must be in place before UpdateChannelInfo reads them. m_Channels still
    // describes the old block until the copy below is done.
    m_DataSize = UpdateStreams(streams, channels, vertexCount);
    ChannelInfo newInfos[kShaderChannelCount];
    UpdateChannelInfo(channels, newInfos);

    // With several streams, a new count can move the later ones, so equal channels are not enough:
    // offsets and strides must match too before the block may be resized in place.
    bool sameLayout = channels == oldChannels && std::equal(newInfos, newInfos + kShaderChannelCount, oldInfos);
    if (m_Data && sameLayout)
        FitBlockToDataSize();
    else
    {
        uint8_t* block = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(
            kMemVertexData, size_t(m_DataSize) + kVertexBlockPadding, kVertexBlockAlignment));
        if (m_Data)
        {
            // Only channels in both layouts survive, up to the smaller count: going from 10
            // vertices to 4 copies 4. Unlike ReplaceBlock, this path does not clear the rest of
            // the new block.
            CopyChannels(m_Data, oldInfos, block, newInfos, oldChannels & channels, std::min(oldCount, vertexCount));
            ORVEX_FREE(kMemVertexData, m_Data);
        }
        m_Data = block;
        m_Capacity = m_DataSize;
        std::copy(newInfos, newInfos + kShaderChannelCount, m_Channels);
        m_CurrentChannels = channels;
    }
    m_VertexCount = vertexCount;
}

// Relies on the reallocation keeping the contents. At a capacity of 4000, a size of 999 shrinks
// the block and 1000 leaves it. The block may move, so channel pointers must be fetched again
// afterwards.
void VertexData::FitBlockToDataSize()
{
    // An emptied block is kept for the next filling; one much larger than needed is shrunk.
    if (m_DataSize > m_Capacity || (m_DataSize != 0 && m_DataSize < m_Capacity / 4))
    {
        m_Data = static_cast<uint8_t*>(ORVEX_REALLOC_ALIGNED(kMemVertexData, m_Data, size_t(m_DataSize) + kVertexBlockPadding,
                                                             kVertexBlockAlignment));
        m_Capacity = m_DataSize;
    }
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Capacity, other.m_Capacity);
    std::swap(m_DefaultLayoutChannels, other.m_DefaultLayoutChannels);
}

// Points at the channel's value in the first vertex; the next one is the channel's stride away.
// Null means a bad index, no block or an absent channel.
void* VertexData::GetChannelDataPtr(int channel) const
{
    if (channel < 0 || channel >= kShaderChannelCount || !m_Data || !m_Channels[channel].IsValid())
        return nullptr;
    return m_Data + m_Channels[channel].offset;
}

void VertexData::RefuseStoredData()
{
    // Logged first, because the message reads the sizes that the swap resets.
    ErrorString(Format("Vertex data of %u bytes is too short for %u vertices of its channels (%u bytes needed); the "
                       "vertices are dropped.",
                       m_DataSize, m_VertexCount, GetLayoutSize()));
    FreeBlock();
    // The block is already freed, so the temporary receives a null pointer and its destructor
    // frees nothing.
    VertexData empty;
    Swap(empty);
}

// Goes channel by channel, since offset and stride may differ between the two sides. The ranges
// must not overlap, and destination bytes outside the copied channels stay as they were.
void CopyChannels(const uint8_t* source, const ChannelInfo* sourceInfos, uint8_t* destination,
                  const ChannelInfo* destinationInfos, uint32_t mask, uint32_t vertexCount)
{
    for (int j = 0; j < kShaderChannelCount; ++j)
    {
        if (!(mask & (1u << j)) || !sourceInfos[j].IsValid() || !destinationInfos[j].IsValid())
            continue;
        const size_t size = GetVertexChannelSize(j);
        const uint8_t* from = source + sourceInfos[j].offset;
        uint8_t* to = destination + destinationInfos[j].offset;
        for (uint32_t i = 0; i < vertexCount; ++i)
            std::memcpy(to + size_t(i) * destinationInfos[j].stride, from + size_t(i) * sourceInfos[j].stride, size);
    }
}
