#pragma once
// The asset that binds a shader to the values of its properties. It keeps the
// saved values (what the file holds and scripts change) and a property sheet
// that passes read, rebuilt lazily from the shader's defaults and the saved values.

#include <map>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector2.h"
#include "Runtime/Utilities/LinkedList.h"

class ChannelAssigns;
class Shader;
class Texture;
namespace Tintscape
{
class PropertySheet;
}

// A saved texture property: its texture and placement.
struct OrvexTexEnv
{
    Vector2f m_Scale = Vector2f(1, 1);
    Vector2f m_Offset = Vector2f(0, 0);
    Vector2f pivot = Vector2f(0, 0);
    float rotation = 0;
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "OrvexTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// The saved values of a material, by property name ID.
class OrvexPropertySheet
{
public:
    typedef std::map<FastPropertyName, OrvexTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBAf> ColorMap;

    static const char* GetTypeString() { return "OrvexPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }

    // Adds the declared properties of a shader's default sheet; existing entries stay.
    void AddShaderDefaults(const Tintscape::PropertySheet& defaults);
    // Adds the entries of another saved sheet that this one lacks.
    void AddMissing(const OrvexPropertySheet& source);
    // Overlays the saved values on the names the sheet has.
    void ApplyTo(Tintscape::PropertySheet& sheet) const;
    void Clear();

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};

class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Material)
public:
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    int GetRuntimeMemorySize() const override;

    static Material* CreateMaterial(Shader& shader, int hideFlags);
    static Material* CreateCopy(const Material& source, int hideFlags);
    static Material* GetDefault();
    // The renderer's own copy of the material (made on first use); a null
    // material stands for the built-in "Default-Diffuse.mat".
    static Material* GetInstantiatedMaterial(Material* material, Object* renderer, bool allowInEditMode);

    // The shader, or the default shader when it resolves to nothing.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderReference() const { return m_Shader; }
    void SetShader(Shader* shader);

    const ChannelAssigns* SetPass(int passIndex, int subShaderIndex = 0);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
    int GetPassCount() const;
    // Whether pass passIndex of the active sub-shader serves a render path of the current mask.
    bool IsPassEnabledForRenderPath(int passIndex) const;
    int GetActualRenderQueue();

    void SetFloat(int name, float value);
    void SetColor(int name, const ColorRGBAf& color);
    void SetColorIndexed(int name, int component, float value);
    void SetTexture(int name, Texture* texture);
    void SetTextureScale(int name, const Vector2f& scale);
    void SetTextureOffset(int name, const Vector2f& offset);
    void SetTextureScaleOffsetIndexed(int name, int component, float value);
    void SetTexEnvValue(int name, float degrees);
    void SetMatrix(int name, const Matrix4x4f& matrix);

    float GetFloat(int name);
    ColorRGBAf GetColor(int name);
    Texture* GetTexture(int name);
    bool HasProperty(int name);

    void BuildProperties();
    // Drops the sheet (built again at first use) and leaves the shader's material list.
    void ClearProperties();
    // Builds the sheet when it is missing.
    const Tintscape::PropertySheet& GetProperties();
    Tintscape::PropertySheet* GetPropertiesIfBuilt() const { return m_Properties; }

    OrvexPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OrvexPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    int GetOwnerRendererID() const { return m_OwnerRenderer; }
    bool IsInShaderList() const { return m_ShaderNode.IsInList(); }

private:
    static Material* NewMaterial();
    void EnsureProperties();
    // Joins the material list of the shader that m_Shader names, when it resolves.
    void LinkToShader();

    PPtr<Shader> m_Shader;
    Tintscape::PropertySheet* m_Properties = nullptr;
    int m_CachedRenderQueue = 2000;
    int m_OwnerRenderer = 0;
    OrvexPropertySheet m_SavedProperties;
    ListNode<Material> m_ShaderNode;
};

// A built-in material resource by file name, or null.
Material* GetBuiltinMaterial(const char* fileName);

// The render paths being drawn, as bits 1 << Tintscape::RenderPath; all of them unless a render
// loop narrows the mask while it draws.
void SetCurrentRenderPathMask(uint32_t mask);
uint32_t GetCurrentRenderPathMask();

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
