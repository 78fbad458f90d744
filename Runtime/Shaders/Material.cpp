/*
 * Keeps two forms of a material's values in step: the saved values, which are serialized and hold
 * colors in gamma space, and the property sheet, which passes read and which holds colors in the
 * active color space. BuildProperties makes the sheet from the shader's defaults and lays the
 * saved values over it; ClearProperties drops it, and accessors rebuild it through
 * EnsureProperties. Setters write the sheet, and also the saved entry if the name has one.
 * Whatever lives only in the sheet is lost when it is dropped. A material without a resolvable
 * shader uses the default one.
 */
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ProceduralMaterial.h"

#include <set>
#include <vector>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Numerics/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kHiddenInternal = kHideInHierarchy | kDontSave | kNotEditable;
const int kClassIDProceduralMaterial = 185;

// Made on first use by GetDefault and reset by the destructor; not an owning reference.
Material* g_DefaultMaterial = nullptr;

// Wraps an existing property ID as a map key by setting the index directly, so no string is looked
// up.
FastPropertyName Name(int id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// Copies the components unchanged; callers convert the color space beforehand.
Vector4f ToVector(const ColorRGBAf& c) { return Vector4f(c.r, c.g, c.b, c.a); }

bool IsLinear() { return GetActiveColorSpace() == kLinearColorSpace; }
} // namespace

// Seeds the saved values from a shader's defaults. As emplace leaves existing keys alone, values
// that were set earlier survive.
void OrvexPropertySheet::AddShaderDefaults(const Tintscape::PropertySheet& defaults)
{
    for (const auto& [id, value] : defaults.GetFloats())
        m_Floats.emplace(Name(id), value);
    // A texture's scale-offset and texel-size vectors also appear among the sheet's vectors. They
    // are recognised by address and left out, since saving them as colors would let ApplyTo
    // overwrite what the texture entry sets.
    std::set<const Vector4f*> companions;
    for (const auto& [id, entry] : defaults.GetTexEnvs())
    {
        companions.insert(entry.scaleOffset);
        companions.insert(entry.texelSize);
    }
    for (const auto& [id, value] : defaults.GetVectors())
        if (!companions.count(&value))
            m_Colors.emplace(Name(id), ColorRGBAf(value.x, value.y, value.z, value.w));
    for (const auto& [id, entry] : defaults.GetTexEnvs())
    {
        if (m_TexEnvs.count(Name(id)))
            continue;
        // The scale is read from the diagonal of the texture matrix and the offset from its fourth
        // column. The texture, pivot and rotation keep their defaults.
        const Matrix4x4f& m = entry.texEnv->matrix;
        OrvexTexEnv saved;
        saved.m_Scale = Vector2f(m.Get(0, 0), m.Get(1, 1));
        saved.m_Offset = Vector2f(m.Get(0, 3), m.Get(1, 3));
        m_TexEnvs.emplace(Name(id), saved);
    }
}

// Inserting a range into a map skips keys that are already present, so this never overwrites a
// value.
void OrvexPropertySheet::AddMissing(const OrvexPropertySheet& source)
{
    m_Floats.insert(source.m_Floats.begin(), source.m_Floats.end());
    m_Colors.insert(source.m_Colors.begin(), source.m_Colors.end());
    m_TexEnvs.insert(source.m_TexEnvs.begin(), source.m_TexEnvs.end());
}

// Walks the names in the sheet, not the saved ones, so saved values that the current shader lacks
// are ignored here but kept for a later shader.
void OrvexPropertySheet::ApplyTo(Tintscape::PropertySheet& sheet) const
{
    for (const auto& [id, value] : sheet.GetFloats())
    {
        auto saved = m_Floats.find(Name(id));
        if (saved != m_Floats.end())
            sheet.SetFloat(id, saved->second);
    }
    for (const auto& [id, value] : sheet.GetVectors())
    {
        auto saved = m_Colors.find(Name(id));
        if (saved == m_Colors.end())
            continue;
        // Only names the sheet knows as colors are converted; a plain vector has to reach the
        // shader with its numbers unchanged.
        ColorRGBAf color = sheet.IsColor(id) ? GammaToActiveColorSpace(saved->second) : saved->second;
        sheet.SetVector(id, ToVector(color));
    }
    // The IDs are gathered first, so that the sheet's texture entries are not being iterated while
    // they are changed.
    std::vector<int> textures;
    for (const auto& [id, entry] : sheet.GetTexEnvs())
        textures.push_back(id);
    for (int id : textures)
    {
        auto saved = m_TexEnvs.find(Name(id));
        if (saved == m_TexEnvs.end())
            continue;
        const OrvexTexEnv& env = saved->second;
        sheet.SetTextureWithScaleOffset(id, env.m_Texture, env.m_Scale.x, env.m_Scale.y, env.m_Offset.x,
            env.m_Offset.y, env.pivot.x, env.pivot.y, env.rotation);
    }
}

void OrvexPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

// The list node is given its material, so that a shader's material list can lead back to it.
Material::Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_ShaderNode(this) {}

Material::~Material()
{
    if (m_Properties != nullptr)
        m_Properties->Release();
    m_Properties = nullptr;
    // Without this, GetDefault would go on returning a destroyed material.
    if (g_DefaultMaterial == this)
        g_DefaultMaterial = nullptr;
}

// Reset fills the saved values from the default shader and builds a sheet, then AwakeFromLoad
// drops that sheet again. Callers therefore get a material without a sheet and outside any
// shader's list, ready for its real shader.
Material* Material::NewMaterial()
{
    Material* material =
        static_cast<Material*>(Object::Produce(ClassID(Material), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->AwakeFromLoad(4);
    return material;
}

Material* Material::CreateMaterial(Shader& shader, int hideFlags)
{
    Material* material = NewMaterial();
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    // Has to be set before BuildProperties, which would otherwise build the sheet from the default
    // shader and join no list.
    material->m_Shader = &shader;
    material->m_SavedProperties.AddShaderDefaults(shader.GetDefaultProperties());
    material->BuildProperties();
    return material;
}

Material* Material::CreateCopy(const Material& source, int hideFlags)
{
    Material* material = NewMaterial();
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.AddMissing(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

Material* Material::GetDefault()
{
    if (g_DefaultMaterial != nullptr)
        return g_DefaultMaterial;
    g_DefaultMaterial = NewMaterial();
    g_DefaultMaterial->SetHideFlags(kHiddenInternal);
    return g_DefaultMaterial;
}

Material* Material::GetInstantiatedMaterial(Material* material, Object* renderer, bool allowInEditMode)
{
    if (material == nullptr)
        material = GetBuiltinMaterial("Default-Diffuse.mat");
    if (material == nullptr)
        return nullptr;
    // A null renderer counts as 0, the value of a material without an owner, so such a material is
    // returned as it is.
    const int rendererID = renderer != nullptr ? renderer->GetInstanceID() : 0;
    if (material->m_OwnerRenderer == rendererID)
        return material;
    // Only a warning to the user: the copy is still made.
    if (!allowInEditMode && !IsGamePlaying())
        ErrorStringInstanceID("Instantiating material due to calling renderer.material during edit mode. This will leak "
                              "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
            rendererID);
    // Procedural materials start their copy themselves; it is completed as any other.
    Material* copy = material->GetClassID() == kClassIDProceduralMaterial
        ? static_cast<ProceduralMaterial*>(material)->CloneForInstance()
        : NewMaterial();
    // The suffix is added on each copy, so an instance "Rock (Instance)" copied for a second
    // renderer becomes "Rock (Instance) (Instance)".
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRenderer = rendererID;
    // The sheet is duplicated because it can hold values with no saved entry, such as those from
    // SetMatrix. Any sheet the copy already has is released first, and the new one gets the copy
    // as its owner. If the source has no sheet, the copy builds its own when needed.
    if (material->m_Properties != nullptr)
    {
        copy->ClearProperties();
        copy->m_Properties = new Tintscape::PropertySheet(*material->m_Properties);
        copy->m_Properties->SetOwner(copy);
    }
    // With a duplicated sheet in place BuildProperties will not run on first use, so the queue has
    // to be carried over here.
    copy->m_CachedRenderQueue = material->m_CachedRenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    copy->LinkToShader();
    return copy;
}

// Loading may have replaced the shader reference and the saved values, so a sheet from before no
// longer counts.
void Material::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    ClearProperties();
}

// Clearing the saved values first matters, as AddShaderDefaults only fills gaps. This method does
// not assign m_Shader itself.
void Material::Reset()
{
    Super::Reset();
    ClearProperties();
    m_SavedProperties.Clear();
    m_SavedProperties.AddShaderDefaults(GetShader()->GetDefaultProperties());
    BuildProperties();
}

// The sheet is counted only while it exists, so the result changes as it is built or dropped.
int Material::GetRuntimeMemorySize() const
{
    return (int)sizeof(*this) + (m_Properties != nullptr ? (int)m_Properties->GetMemorySize() : 0);
}

// The fallback is not stored in m_Shader, so the original reference is kept and is used again if
// it resolves later.
Shader* Material::GetShader() const
{
    Shader* shader = m_Shader;
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::SetShader(Shader* shader)
{
    // The node leaves the old shader's list before BuildProperties puts it into the new one.
    m_ShaderNode.RemoveFromList();
    m_Shader = shader;
    if (shader == nullptr)
    {
        m_CachedRenderQueue = Shader::GetDefault()->GetRenderQueue();
        return;
    }
    // Values saved under names that both shaders use carry over to the new shader; only missing
    // names get its defaults.
    m_SavedProperties.AddShaderDefaults(shader->GetDefaultProperties());
    BuildProperties();
}

// Uses m_Shader and not GetShader, so a material that merely falls back to the default shader does
// not join that shader's list.
void Material::LinkToShader()
{
    if (Shader* shader = m_Shader)
        shader->GetMaterialList().push_back(m_ShaderNode);
}

// The saved values go on last because they must override the shader's defaults. The render queue
// is refreshed here as well, which is why GetActualRenderQueue makes sure of the sheet first.
void Material::BuildProperties()
{
    if (m_Properties != nullptr)
        m_Properties->Release();
    Shader* shader = GetShader();
    m_CachedRenderQueue = shader->GetRenderQueue();
    m_Properties = shader->MakeProperties();
    m_Properties->SetOwner(this);
    m_SavedProperties.ApplyTo(*m_Properties);
    LinkToShader();
}

void Material::ClearProperties()
{
    if (m_Properties != nullptr)
        m_Properties->Release();
    // The null pointer is what tells EnsureProperties to build again.
    m_Properties = nullptr;
    m_ShaderNode.RemoveFromList();
}

void Material::EnsureProperties()
{
    if (m_Properties == nullptr)
        BuildProperties();
}

const Tintscape::PropertySheet& Material::GetProperties()
{
    EnsureProperties();
    return *m_Properties;
}

const ChannelAssigns* Material::SetPass(int passIndex, int subShaderIndex)
{
    EnsureProperties();
    // The argument order turns round here: the shader takes the sub-shader index first.
    return GetShader()->SetPass(subShaderIndex, passIndex, m_Properties);
}

const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    // Compares with the reference itself, so a null shader matches an unresolved m_Shader and
    // draws with the default shader. In any other case shader must not be null.
    if (shader == (Shader*)m_Shader)
        return SetPass(passIndex, subShaderIndex);
    EnsureProperties();
    // Draws with another shader but with this material's sheet, which was built for its own
    // shader.
    return shader->SetPass(subShaderIndex, passIndex, m_Properties);
}

int Material::GetPassCount() const { return GetShader()->GetPassCount(); }

namespace
{
// One bit for each path: a count of 4 would give (1 << 4) - 1 = 15, bits 0 to 3.
const uint32_t kAllRenderPaths = (1u << Tintscape::kRenderPathCount) - 1;
uint32_t g_CurrentRenderPathMask = kAllRenderPaths;
}

void SetCurrentRenderPathMask(uint32_t mask) { g_CurrentRenderPathMask = mask; }
uint32_t GetCurrentRenderPathMask() { return g_CurrentRenderPathMask; }

bool Material::IsPassEnabledForRenderPath(int passIndex) const
{
    // A shader with no sub-shader to ask counts as enabled, so its passes are not filtered out.
    Tintscape::IntShader* shader = GetShader()->GetShaderLabShader();
    if (shader == nullptr || shader->GetSubShaderCount() == 0)
        return true;
    const int lightMode = shader->GetSubShader(0).GetPass(passIndex)->GetLightMode();
    // Forward-add passes draw in the forward path; always and shadow passes in every path.
    const uint32_t paths = lightMode == Tintscape::kLightModeForwardAdd ? 1u << Tintscape::kRenderPathForward
                                                                         : Tintscape::RenderPathBits(lightMode);
    // Modes with no path bits are always enabled. A forward-add pass has just the forward bit, so
    // a mask without that bit turns it off.
    return paths == 0 || (paths & g_CurrentRenderPathMask) != 0;
}

int Material::GetActualRenderQueue()
{
    EnsureProperties();
    return m_CachedRenderQueue;
}

// A name without a saved entry changes the sheet only, and its value is lost at the next rebuild.
// The other setters that keep saved values follow the same rule.
void Material::SetFloat(int name, float value)
{
    EnsureProperties();
    auto saved = m_SavedProperties.m_Floats.find(Name(name));
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    m_Properties->SetFloat(name, value);
}

void Material::SetColor(int name, const ColorRGBAf& color)
{
    EnsureProperties();
    auto saved = m_SavedProperties.m_Colors.find(Name(name));
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    // The saved entry above took the color as given, in gamma space; only the sheet's value is
    // converted.
    m_Properties->SetVector(name, ToVector(m_Properties->IsColor(name) ? GammaToActiveColorSpace(color) : color));
}

void Material::SetColorIndexed(int name, int component, float value)
{
    EnsureProperties();
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_Colors.find(Name(name));
    // Components 0 to 3 are r, g, b and a, reached by indexing from r, which relies on the four
    // floats lying next to each other in that order.
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    // Comes after the saved value is written, so that one stays in gamma space. Alpha, component
    // 3, is never converted.
    if (component < 3 && m_Properties->IsColor(name) && IsLinear())
        value = GammaToLinearSpace(value);
    m_Properties->SetVectorComponent(name, component, value);
}

void Material::SetTexture(int name, Texture* texture)
{
    EnsureProperties();
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = texture;
    m_Properties->SetTexture(name, texture);
}

void Material::SetTextureScale(int name, const Vector2f& scale)
{
    EnsureProperties();
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = scale;
    m_Properties->SetTextureScale(name, scale.x, scale.y);
}

void Material::SetTextureOffset(int name, const Vector2f& offset)
{
    EnsureProperties();
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = offset;
    m_Properties->SetTextureOffset(name, offset.x, offset.y);
}

void Material::SetTextureScaleOffsetIndexed(int name, int component, float value)
{
    EnsureProperties();
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's. For 2, the first test
        // picks the offset and the even index picks x.
        Vector2f& target = component < 2 ? saved->second.m_Scale : saved->second.m_Offset;
        (component % 2 == 0 ? target.x : target.y) = value;
    }
    m_Properties->SetTextureScaleOffsetComponent(name, component, value);
}

// The saved rotation is put back by ApplyTo after a rebuild, but it is not among the fields that
// OrvexTexEnv transfers.
void Material::SetTexEnvValue(int name, float degrees)
{
    EnsureProperties();
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.rotation = degrees;
    m_Properties->SetTextureRotation(name, degrees);
}

// Matrices have no saved form, so one set here lasts only as long as the sheet.
void Material::SetMatrix(int name, const Matrix4x4f& matrix)
{
    EnsureProperties();
    m_Properties->SetMatrix(name, matrix);
}

// An unknown name gives 0, the same as a property that holds 0.
float Material::GetFloat(int name)
{
    EnsureProperties();
    const float* value = m_Properties->FindFloat(name);
    return value != nullptr ? *value : 0.0F;
}

// Reads the sheet and undoes SetColor's conversion, so callers see gamma values in either color
// space. Alpha is passed through, and an unknown name gives transparent black.
ColorRGBAf Material::GetColor(int name)
{
    EnsureProperties();
    const Vector4f* value = m_Properties->FindVector(name);
    if (value == nullptr)
        return ColorRGBAf(0, 0, 0, 0);
    ColorRGBAf color(value->x, value->y, value->z, value->w);
    if (m_Properties->IsColor(name) && IsLinear())
        color = ColorRGBAf(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b),
            color.a);
    return color;
}

// Answers from the saved entries, not the sheet, so a name without a saved entry gives null.
Texture* Material::GetTexture(int name)
{
    EnsureProperties();
    auto saved = m_SavedProperties.m_TexEnvs.find(Name(name));
    return saved != m_SavedProperties.m_TexEnvs.end() ? (Texture*)saved->second.m_Texture : nullptr;
}

bool Material::HasProperty(int name)
{
    EnsureProperties();
    return m_Properties->HasProperty(name);
}

Material* GetBuiltinMaterial(const char* fileName)
{
    return GetBuiltinResource<Material>(fileName);
}

IMPLEMENT_CLASS(Material)
IMPLEMENT_OBJECT_SERIALIZE(Material)
