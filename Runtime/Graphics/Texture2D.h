#pragma once
// A texture with its pixels in main memory: read from files, filled by scripts and codecs,
// uploaded to the device. Sides that are not powers of two are uploaded twice: an upscaled
// copy for sampling and an edge-padded copy for pixel-exact drawing.

#include <cstdint>
#include <string>

#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Texture.h"

enum TextureInitFlags
{
    kTextureInitMipMap = 1,
    kTextureInitKeepOldData = 4,
};

class Texture2D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_SERIALIZE(Texture2D)
public:
    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    void AwakeFromLoad(int awakeMode) override;
    void FinishLoadingThreadRead() override;

    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference& image, int imageIndex = 0) const override
    {
        return ExtractImageInternal(image, true, imageIndex);
    }
    int GetUnscaledTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    void ApplySettings() override;
    void ReloadToGfxDevice() override;

    virtual void UploadTexture(bool reupload);
    virtual bool InitTexture(int width, int height, int format, unsigned flags = 0, int imageCount = 1);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();

    void RebuildMipMap();
    bool GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel);
    bool ExtractImageInternal(ImageReference& destination, bool scale, int imageIndex) const;
    bool ExtractCompressedImage(uint8_t* destination, int width, int height, int imageIndex) const;
    virtual int GetMipCount() const;
    void DestroyTexture();

    // Main thread: uploads what the loading thread queued.
    static void UploadPendingTextures();

    // Bytes of the scaled and the padded upload copy that a texture of this kind needs (0 for
    // sides that are powers of two, which upload their own pixels). Past kMostUploadCopyBytes,
    // two chains of the largest texture a device of the game takes (4096 x 4096, 4 bytes a
    // pixel, mip levels), a texture is not uploaded; image decoders refuse such images up front.
    static uint64_t UploadCopyBytes(int width, int height, int format, bool mipMap, int imageCount);
    // 4096 x 4096 and its 12 smaller levels hold (4^13 - 1) / 3 pixels.
    static constexpr uint64_t kMostUploadCopyBytes = 2 * 4 * ((uint64_t(1) << 26) - 1) / 3;
    // "texture 'name'", or "unnamed texture": how messages about this one name it.
    std::string DescribeForMessage() const;

    int GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    const uint8_t* GetRawImageData() const { return m_TexData; }
    uint8_t* GetRawImageData() { return m_TexData; }
    int GetUnscaledTextureIDField() const { return m_UnscaledTexID; }
    bool IsPowerOfTwo() const { return m_IsPowerOfTwo; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledTextureUploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }

protected:
    // The level's place in the pixel buffer and its size.
    const uint8_t* GetLevelData(int imageIndex, int level, int& width, int& height) const;
    int ChooseSourceLevel(int destinationWidth, int destinationHeight) const;
    void UpdateSizeDerivedValues();
    bool ValidateReadData(unsigned storedBytes);
    void UploadImage(int textureID, const uint8_t* data, int imageSize, int width, int height, int format, bool firstUpload);

    uint8_t* m_TexData = nullptr;
    int m_Width = 0, m_Height = 0;
    int m_TextureFormat = kTexFormatARGB32;
    int m_CompleteImageSize = 0;
    int m_UnscaledTexID;
    int m_ImageCount = 0;
    int m_TextureDimension = 0;
    int m_GLWidth = 0, m_GLHeight = 0;
    bool m_MipMap = false;
    bool m_IsPowerOfTwo = true;
    bool m_TextureUploaded = false;
    bool m_UnscaledTextureUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;
};

// The object when it is a Texture2D or of a class derived from it; else null.
inline Texture2D* CastToTexture2D(Object* object)
{
    return object && object->IsDerivedFrom(ClassID(Texture2D)) ? static_cast<Texture2D*>(object) : nullptr;
}
