#pragma once
// The abstract base of every sampled image: sampler settings, the device texture ID, the
// colour values handed to uploads, and the shader slots that track its bias and UV scale.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/LinkedList.h"

class ImageReference;

struct GLTextureSettings
{
    int m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso = 1;
    float m_MipBias = 0.0f;
    int m_WrapMode = 0; // 0 repeat, 1 clamp

    void Reset() { *this = GLTextureSettings(); }
    void CheckConsistency();
    // The anisotropy the device is asked for, after the global limits.
    int GetEffectiveAniso() const;
    void Apply(int textureID, int dimension, bool hasMipMaps, int colorSpace) const;

    static void GetAnisoLimits(int& minimum, int& maximum);
    static void SetAnisoLimits(int minimum, int maximum);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "GLTextureSettings"; }
};

// A shader texture slot that references a texture; the texture tells it of changes.
class TextureUser : public ListElement
{
public:
    virtual ~TextureUser() {}
    virtual void TextureMipBiasChanged(float bias) = 0;
    virtual void TextureUVScaleChanged(float scaleX, float scaleY) = 0;
};

class Texture : public NamedObject
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Texture, NamedObject)
public:
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    void CheckConsistency() override;
    void Reset() override;
    bool IgnoreInUnusedAssetScan() const override { return true; }

    virtual int GetDimension() const = 0;
    virtual bool ExtractImage(ImageReference& image, int imageIndex = 0) const = 0;
    virtual int GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    virtual void ApplySettings();
    virtual void ReloadToGfxDevice() = 0;

    int GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetColorSpace(int colorSpace);
    int GetColorSpace() const { return m_ColorSpace; }
    // The colour space the device is handed: authored linear data counts only in linear rendering.
    int GetActiveTextureColorSpace() const;
    int GetUsageMode() const { return m_LightmapFormat; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    void AddTextureUser(TextureUser& user);
    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();

    static void SetGlobalAnisotropicFilteringMode(int mode);
    static int GetGlobalAnisotropicFilteringMode();
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reloadTextures = true);
    static void ReloadAll();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    GLTextureSettings m_TextureSettings;
    int m_TexID;
    int m_LightmapFormat = 0;
    int m_ColorSpace = 0;
    float m_UVScaleX = 1.0f, m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f, m_TexelSizeY = 1.0f;
    List<TextureUser> m_TexEnvUsers;
};

template<class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Texture IDs come from the device; a process without one (tools, tests) still gets unique IDs.
int CreateTextureIDForTexture();
void FreeTextureIDForTexture(int textureID);
