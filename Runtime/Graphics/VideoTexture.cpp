/*
 * Keeps a CPU pixel buffer and a power-of-two GPU texture for each video texture, and registers
 * live instances in one shared list so that they can be updated, paused or stopped together.
 * InitVideoMemory must succeed before UploadFrame or ExtractImage has anything to work on; both do
 * nothing without a buffer. Frames written to the buffer reach the GPU through UploadFrame, which
 * first fills a border around the picture. The YUV conversion tables are shared too and are filled
 * once, by the first constructor or table request.
 */
#include "Runtime/Graphics/VideoTexture.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Holds plain pointers and owns nothing: the constructor adds an entry and the destructor removes
// it. Being a local static, the list exists by the time the first texture registers.
std::vector<BaseVideoTexture*>& VideoTextures()
{
    static std::vector<BaseVideoTexture*> list;
    return list;
}

YUVToRGBTables s_Tables;
bool s_TablesFilled = false;

// Blocks this small are written on the stack.
const size_t kStackUploadLimit = 1999;
}

void InitYUVToRGBTables()
{
    if (s_TablesFilled)
        return;
    for (int i = 0; i < 256; ++i)
    {
        // Fixed point with 8 fraction bits: 16 gives (4768 - 4768) >> 8 = 0, and 235 gives 65262
        // >> 8 = 254.
        s_Tables.luma[i] = (298 * i - 4768) >> 8;
        // The chroma offsets include 128 for rounding, so neutral chroma adds nothing: 409 * 128 -
        // 52224 = 128, and 128 >> 8 = 0.
        s_Tables.crToRed[i] = (409 * i - 52224) >> 8;
        s_Tables.crToGreen[i] = (208 * i - 26496) >> 8;
        s_Tables.cbToGreen[i] = (100 * i - 12672) >> 8;
        s_Tables.cbToBlue[i] = (516 * i - 65920) >> 8;
    }
    // Index 384 stands for value 0, so negative sums can be looked up without a branch. Luma plus
    // cbToBlue, for example, spans -277 to 534, inside the table.
    for (int value = -384; value < 640; ++value)
        s_Tables.clampStorage[value + 384] = (uint8_t)std::clamp(value, 0, 255);
    s_TablesFilled = true;
}

const YUVToRGBTables& GetYUVToRGBTables()
{
    InitYUVToRGBTables();
    return s_Tables;
}

BaseVideoTexture::BaseVideoTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode)
{
    VideoTextures().push_back(this);
    InitYUVToRGBTables();
}

BaseVideoTexture::~BaseVideoTexture()
{
    ReleaseBuffer();
    std::vector<BaseVideoTexture*>& list = VideoTextures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DeleteTexture(m_TexID);
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    // The old buffer is found through the old buffer width: free it before the sizes change.
    ReleaseBuffer();
    m_VideoWidth = width;
    m_VideoHeight = height;
    m_TextureWidth = (int)NextPowerOfTwo((uint32_t)width);
    m_TextureHeight = (int)NextPowerOfTwo((uint32_t)height);
    // One spare column and row for the border, unless the texture has no room: width 640 in a 1024
    // texture gives 641.
    m_BufferWidth = std::min(width + 1, m_TextureWidth);
    m_BufferHeight = std::min(height + 1, m_TextureHeight);

    // Counts one extra row, which lies in front of the picture. The 64-bit product keeps the limit
    // check itself from wrapping.
    const uint64_t pixels = (uint64_t)m_BufferWidth * (uint64_t)(m_BufferHeight + 1);
    if (width <= 0 || height <= 0 || pixels >= (1u << 30))
    {
        ErrorString("integer overflow in multiplication");
        return;
    }
    uint32_t* allocation = static_cast<uint32_t*>(ORVEX_MALLOC_ALIGNED(GetMemoryLabel(), pixels * 4, 16));
    if (!allocation)
        return;
    // Opaque black in ARGB32: bytes 255, 0, 0, 0.
    std::fill(allocation, allocation + pixels, 255u);
    // Points past the extra row; ReleaseBuffer steps back by the same amount to get the allocated
    // address.
    m_ImageBuffer = allocation + m_BufferWidth;

    const size_t blockBytes = (size_t)m_TextureWidth * m_TextureHeight * 4;
    uint32_t stackBlock[(kStackUploadLimit + 3) / 4];
    std::unique_ptr<uint32_t[]> heapBlock;
    uint32_t* block = stackBlock;
    // A 16x16 texture takes 1024 bytes and stays on the stack; 32x16 takes 2048 and goes to the
    // heap.
    if (blockBytes > kStackUploadLimit)
    {
        heapBlock.reset(new uint32_t[blockBytes / 4]);
        block = heapBlock.get();
    }
    // The whole texture is cleared here because UploadFrame later writes just the buffer's
    // rectangle.
    std::fill(block, block + blockBytes / 4, 255u);
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        device->UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const uint8_t*>(block), (int)blockBytes,
            m_TextureWidth, m_TextureHeight, GetBufferTextureFormat(), 1, true, 0, 0);
        device->SetTextureParams(m_TexID, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false);
    }
    m_FrameUploaded = true;
    // Share of the texture the picture covers: 640 / 1024 = 0.625.
    m_UVScaleX = (float)m_VideoWidth / (float)m_TextureWidth;
    m_UVScaleY = (float)m_VideoHeight / (float)m_TextureHeight;
    NotifyUVScaleChanged();
}

void BaseVideoTexture::UploadFrame()
{
    if (!m_ImageBuffer)
        return;
    // Repeat the last row and column into the border so that bilinear
    // sampling at the picture's edge reads no black.
    if (m_VideoHeight < m_BufferHeight && m_BufferHeight > 1)
        std::memcpy(m_ImageBuffer + (size_t)m_VideoHeight * m_BufferWidth,
            m_ImageBuffer + (size_t)(m_VideoHeight - 1) * m_BufferWidth, (size_t)m_BufferWidth * 4);
    // Runs after the row copy and includes the border row, so the corner texel gets the picture's
    // last pixel.
    if (m_VideoWidth < m_BufferWidth && m_BufferWidth > 1)
        for (int row = 0; row < m_BufferHeight; ++row)
        {
            uint32_t* line = m_ImageBuffer + (size_t)row * m_BufferWidth;
            line[m_VideoWidth] = line[m_VideoWidth - 1];
        }
    if (GfxDevice* device = GetGfxDevicePtr())
        device->UploadTextureSubData2D(m_TexID, reinterpret_cast<const uint8_t*>(m_ImageBuffer),
            m_BufferWidth * m_BufferHeight * 4, 0, 0, 0, m_BufferWidth, m_BufferHeight, GetBufferTextureFormat());
    m_FrameUploaded = true;
}

void BaseVideoTexture::ReleaseBuffer()
{
    if (!m_ImageBuffer)
        return;
    ORVEX_FREE(GetMemoryLabel(), m_ImageBuffer - m_BufferWidth);
    m_ImageBuffer = nullptr;
}

bool BaseVideoTexture::ExtractImage(ImageReference& image, int) const
{
    if (!m_ImageBuffer)
        return false;
    // Picture size with the buffer's stride, which leaves the border out of the copy.
    ImageReference source(m_VideoWidth, m_VideoHeight, m_BufferWidth * 4, GetBufferTextureFormat(), m_ImageBuffer);
    BlitImage(image, source, kImageBlitCopy);
    return true;
}

void BaseVideoTexture::UpdateAllVideoTextures()
{
    // A texture's update may not add or remove video textures behind the loop.
    const std::vector<BaseVideoTexture*> textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
    {
        // Cleared for paused textures too, so the flag tells whether a frame was uploaded since
        // this pass began.
        texture->m_FrameUploaded = false;
        if (texture->IsPlaying())
            texture->Update();
    }
}

void BaseVideoTexture::PauseAllVideoTextures()
{
    // Walks the live list, so Pause must not create or destroy video textures; the same holds for
    // Stop below.
    for (BaseVideoTexture* texture : VideoTextures())
        texture->Pause();
}

void BaseVideoTexture::StopAllVideoTextures()
{
    for (BaseVideoTexture* texture : VideoTextures())
        texture->Stop();
}
