/*
 * Implements cube maps and 3D textures on top of Texture2D, which holds their pixels in one block
 * of several images: six faces or the depth slices. InitTexture checks the sizes and passes the
 * image count to the base class. UploadTexture hands the block to the device, applies the sampler
 * settings and marks the texture as uploaded.
 */
#include "Runtime/Graphics/CubemapTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, but 48 & 47 is 32. Zero and negative sizes
// are refused first.
bool IsPowerOfTwoSide(int v) { return v > 0 && (v & (v - 1)) == 0; }
}

IMPLEMENT_CLASS(Cubemap)
IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The image count argument is ignored, since a cube has six faces whatever the caller passes.
bool Cubemap::InitTexture(int width, int height, int format, unsigned flags, int)
{
    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height))
    {
        ErrorStringInstanceID("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringInstanceID("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6);
}

void Cubemap::UploadTexture(bool reupload)
{
    if (!gGraphicsCaps.hasCubeMaps)
        return;
    if (!m_TexData)
    {
        ErrorStringInstanceID("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
        AssertString("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
    // The first size covers the six faces together, the second a single face.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->UploadTextureCube(m_TexID, m_TexData, m_CompleteImageSize * m_ImageCount, m_CompleteImageSize, m_GLWidth,
                                  m_TextureFormat, GetMipCount(), reupload, GetActiveTextureColorSpace());
    // Overrides whatever wrap mode was set, and does so before ApplySettings so that the change
    // goes along with it.
    m_TextureSettings.m_WrapMode = 1;
    Texture2D::ApplySettings();
    m_TextureUploaded = true;
}

IMPLEMENT_CLASS(Texture3D)
IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

bool Texture3D::InitTexture(int width, int height, int format, unsigned flags, int depth)
{
    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height) || !IsPowerOfTwoSide(depth))
    {
        ErrorStringInstanceID("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, depth);
}

// The slice count enters as the third dimension, so the number of levels depends on depth as well
// as on width and height.
int Texture3D::GetMipCount() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, m_ImageCount) : 1;
}

// Both OpenGL ES devices refuse 3D textures with their message.
void Texture3D::UploadTexture(bool reupload)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->UploadTexture3D(m_TexID, m_TexData, m_CompleteImageSize, m_GLWidth, m_GLHeight, m_ImageCount,
                                m_TextureFormat, GetMipCount(), reupload);
    Texture2D::ApplySettings();
    m_TextureUploaded = true;
}
