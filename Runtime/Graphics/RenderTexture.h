#pragma once
// The texture that cameras and image effects draw into: a description (size,
// formats, cube, mip-map and sRGB flags) and, once created, a colour and a
// depth surface of the device. Surfaces are made lazily on first use.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Utilities/LinkedList.h"

namespace Tintscape
{
class TexEnv;
}

// What a grab pass reads of the current camera.
struct GrabPassCamera
{
    float viewportWidth = 0, viewportHeight = 0; // the screen viewport rectangle's size
    int targetRect[4] = {0, 0, 0, 0};            // x, y, width, height in pixels of its target
    Matrix4x4f projection;
    bool hdr = false;                            // HDR buffers this frame
};

// What render textures need of the render loop; cameras install their own.
class RenderTextureHost
{
public:
    // The current camera for grab passes; false when there is none.
    virtual bool GetGrabPassCamera(GrabPassCamera& camera) { return false; }
    virtual ~RenderTextureHost() {}
    // The viewport of the back buffer (the window rectangle); left alone by default.
    virtual void SetBackBufferViewport() {}
    // The pixel size of the current camera; false when there is none.
    virtual bool GetCurrentCameraPixelSize(float& width, float& height) { return false; }
};
// Null restores the default. The caller keeps ownership.
void SetRenderTextureHost(RenderTextureHost* host);
RenderTextureHost& GetRenderTextureHost();

class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_SERIALIZE(RenderTexture)
public:
    // Flags of SetActive and SetActiveSurfaces.
    enum
    {
        kKeepViewport = 1 << 0,
    };

    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void AwakeFromLoad(int awakeMode) override;
    int GetDimension() const override { return m_IsCubemap ? kTexDimCUBE : kTexDim2D; }
    bool ExtractImage(ImageReference&, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    void ReloadToGfxDevice() override {}
    int GetRuntimeMemorySize() const override;

    static bool IsEnabled();
    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }

    static bool SetActive(RenderTexture* rt, int mipLevel = 0, unsigned flags = 0);
    static bool SetActiveSurfaces(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture* rt,
        int width, int height, int mipLevel, unsigned flags);
    static RenderTexture* GetActive();
    // Selects the back buffer and releases every render texture.
    static void ReleaseAll();
    // Copies that rectangle of the current target into the surfaces.
    void GrabPixels(int x, int y, int width, int height);
    // Binds the texture as the global sheet's texture of that name.
    static Tintscape::TexEnv* SetGlobalProperty(RenderTexture* rt, int name);
    static void CorrectVerticalTexelSize(RenderTexture* rt, bool positive);
    static void SetSRGBWriteForActive(RenderTexture* rt);

    // Refused with an error while the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    // True when the new format is a depth format.
    bool SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetCubemap(bool cubemap);
    void SetSRGB(bool requested);
    void SetMipMap(bool mipMap) { m_MipMap = mipMap; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool IsCubemap() const { return m_IsCubemap; }
    bool GetSRGB() const { return m_SRGB; }
    int GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool IsDepthTexture() const { return m_DepthIsTexture; }
    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    void SetContentsDisposable(bool disposable) { m_ContentsDisposable = disposable; }
    bool GetContentsDisposable() const { return m_ContentsDisposable; }

private:
    bool RefuseWhileCreated(const char* message) const;
    void UpdateTexelSize();
    void DestroySurfaces();
    bool FitSizeToDevice();

    int m_Width = 256;
    int m_Height = 256;
    int m_ColorFormat = kRTFormatARGB32;
    int m_DepthFormat = kDepthFormat24;
    bool m_IsCubemap = false;
    bool m_MipMap = false;
    bool m_SRGB = false;
    int m_SecondaryTexID;
    RenderSurfaceHandle m_ColorSurface = nullptr;
    RenderSurfaceHandle m_DepthSurface = nullptr;
    ListNode<RenderTexture> m_AllNode;
    bool m_DepthIsTexture = false;
    bool m_ContentsDisposable = false;
};

// Bytes of a render texture's surfaces.
int GetRenderTextureMemorySize(int width, int height, int colorFormat, int depthFormat, bool cubemap, bool mipMap);

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_IsCubemap, "m_IsCubemap");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
