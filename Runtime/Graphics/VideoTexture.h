#pragma once
// The base of textures whose pixels arrive frame by frame from a video
// source: a CPU pixel buffer of the frame's size (plus a border column and
// row where they fit), a device texture of the next powers of two, the UV
// scale of the picture inside it, play/pause/stop, and the list of all video
// textures that the player loop updates once per frame.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include <cstdint>
#include <vector>

class BaseVideoTexture : public Texture
{
public:
    BaseVideoTexture(MemLabelId label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;


    int GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    bool HasMipMap() const override { return false; }
    bool ExtractImage(ImageReference& image, int imageIndex = 0) const override;
    void ReloadToGfxDevice() override {}
    int GetRuntimeMemorySize() const override { return m_TextureWidth * m_TextureHeight * 4; }

    // Fetches and uploads a new frame.
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    // Subclasses also stop their source.
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    // The format of the pixel buffer (ARGB32 here; a camera may deliver BGRA32).
    virtual int GetBufferTextureFormat() const { return kTexFormatARGB32; }

    // Sizes the buffer and the device texture for frames of this size.
    void InitVideoMemory(int width, int height);
    // Uploads the buffer after a subclass wrote a frame into it.
    void UploadFrame();
    void ReleaseBuffer();

    uint32_t* GetImageBuffer() const { return m_ImageBuffer; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    int GetBufferWidth() const { return m_BufferWidth; }
    int GetBufferHeight() const { return m_BufferHeight; }
    bool DidUpdateThisFrame() const { return m_FrameUploaded; }

    static void UpdateAllVideoTextures();
    static void PauseAllVideoTextures();
    static void StopAllVideoTextures();

private:
    int m_VideoWidth = 16, m_VideoHeight = 16;
    int m_TextureWidth = 16, m_TextureHeight = 16;
    int m_BufferWidth = 0, m_BufferHeight = 0;
    uint32_t* m_ImageBuffer = nullptr;   // one spare row precedes it in the allocation
    bool m_IsPlaying = false;
    bool m_FrameUploaded = false;
};

// YCbCr to RGB, filled at the first construction of a video texture.
struct YUVToRGBTables
{
    int luma[256];
    int crToRed[256];
    int crToGreen[256];
    int cbToGreen[256];
    int cbToBlue[256];
    uint8_t clampStorage[1024];   // indexed -384..639 through Clamp

    uint8_t Clamp(int value) const { return clampStorage[value + 384]; }
};
void InitYUVToRGBTables();
const YUVToRGBTables& GetYUVToRGBTables();
