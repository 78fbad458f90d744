/*
 * Keeps a shader's property values in maps keyed by name ID and resolves a name to a value at draw
 * time. The static lookups send built-in names to the device and try other names in the given
 * sheet, then in the global sheet, before they settle for a fallback. Each texture entry also
 * points to two companion vectors, which live in the same sheet's vector map or in the device's
 * built-in table. The texture setters write through those pointers, so a plain vector lookup of a
 * companion's name sees the current placement and size.
 */
#include "External/tintscape/Library/PropertySheet.h"

#include "External/tintscape/Library/ShaderBuilder.h"

#include <string>

#include "External/tintscape/Library/ShaderBuilder.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Tintscape
{
namespace
{
PropertySheet* g_GlobalProperties = nullptr;

const Vector4f kDefaultScaleOffset(1, 1, 0, 0);
const Vector4f kDefaultTexelSize(1, 1, 1, 1);

// The fallbacks are static because Resolve hands out their address, which callers may read after
// the lookup has returned.
const float kZeroFloat = 0;
const Vector4f kZeroVector;

const Matrix4x4f& IdentityMatrix()
{
    // Built on first use and then kept, so GetMatrix can return its address.
    static const Matrix4x4f identity = [] { Matrix4x4f m; m.SetIdentity(); return m; }();
    return identity;
}

template<class Map>
typename Map::mapped_type* FindIn(Map& map, int name)
{
    typename Map::iterator it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

// The device's built-in vector or matrix of an ID with built-in bits; null
// without a device or for an index past the table.
const Vector4f* BuiltinVector(int name)
{
    GfxDevice* device = GetGfxDevicePtr();
    int index = name & kFastPropertyIndexMask;
    // The masked index can run past the table, so it is checked before the device is asked.
    if (device == nullptr || index >= kBuiltinVectorParamCount)
        return nullptr;
    return &device->GetBuiltinParamValues().GetVectorParam(index);
}

const Matrix4x4f* BuiltinMatrix(int name)
{
    GfxDevice* device = GetGfxDevicePtr();
    int index = name & kFastPropertyIndexMask;
    if (device == nullptr || index >= kBuiltinMatrixParamCount)
        return nullptr;
    return &device->GetBuiltinParamValues().GetMatrixParam(index);
}

bool HasBuiltinBits(int name) { return (name & kFastPropertyBuiltinMask) != 0; }

void SetSource(int* source, int value)
{
    if (source != nullptr)
        *source = value;
}

// The shared resolution order of the three lookups: no property, built-in,
// the sheet, the global sheet, else the fallback.
template<class T, class FindInSheet, class FindBuiltin>
const T* Resolve(const PropertySheet* sheet, int name, int* source, const T& fallback, FindInSheet findInSheet,
    FindBuiltin findBuiltin)
{
    // This test must come before the built-in one: -1 has all its bits set and would pass for a
    // built-in name.
    if (name == -1)
    {
        SetSource(source, kPropertyNone);
        return &fallback;
    }
    if (HasBuiltinBits(name))
    {
        // A built-in name is not searched for in the sheets. If the device can't supply it, the
        // fallback is returned and the source says not found.
        const T* builtin = findBuiltin(name);
        SetSource(source, builtin != nullptr ? kPropertyFromBuiltin : kPropertyNotFound);
        return builtin != nullptr ? builtin : &fallback;
    }
    if (sheet != nullptr)
        if (const T* value = findInSheet(*sheet, name))
        {
            SetSource(source, kPropertyFromSheet);
            return value;
        }
    if (const PropertySheet* global = GetGlobalProperties())
        if (const T* value = findInSheet(*global, name))
        {
            SetSource(source, kPropertyFromGlobal);
            return value;
        }
    SetSource(source, kPropertyNotFound);
    return &fallback;
}
} // namespace

// The copy has no owner. Its texture entries are rebuilt one by one, because the source's
// companion pointers can lead into the source's own vector map.
PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(), m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Matrices(other.m_Matrices),
      m_Colors(other.m_Colors), m_Owner(nullptr)
{
    for (const auto& [name, source] : other.m_TexEnvs)
    {
        TexEnvEntry& entry = m_TexEnvs[name];
        entry.texEnv = std::make_unique<TexEnv>(*source.texEnv);
        // The copied environment must not keep a target that was set for the other sheet.
        entry.texEnv->scaleOffsetTarget = nullptr;
        // Runs after m_Vectors has been copied, so companions stored there are found with their
        // values rather than created anew.
        EnsureCompanions(name, entry);
        if (source.scaleOffset != nullptr)
            *entry.scaleOffset = *source.scaleOffset;
        if (source.texelSize != nullptr)
            *entry.texelSize = *source.texelSize;
    }
}

PropertySheet::~PropertySheet()
{
    // The entries go first, while the vectors their companions point into still exist.
    m_TexEnvs.clear();
}

void PropertySheet::SetVectorComponent(int name, int component, float value)
{
    // A component outside 0 to 3 is ignored before the map is touched, so no entry is created for
    // it.
    if (component < 0 || component > 3)
        return;
    // A missing vector is created here. The component counts from x, so 2 writes z.
    Vector4f& v = m_Vectors[name];
    (&v.x)[component] = value;
}

float* PropertySheet::FindFloat(int name) { return FindIn(m_Floats, name); }
Vector4f* PropertySheet::FindVector(int name) { return FindIn(m_Vectors, name); }
Matrix4x4f* PropertySheet::FindMatrix(int name) { return FindIn(m_Matrices, name); }
PropertySheet::TexEnvEntry* PropertySheet::FindTexEnv(int name) { return FindIn(m_TexEnvs, name); }

TexEnv* PropertySheet::FindTexEnvObject(int name)
{
    TexEnvEntry* entry = FindTexEnv(name);
    return entry != nullptr ? entry->texEnv.get() : nullptr;
}

bool PropertySheet::HasProperty(int name) const
{
    // Looks in this sheet only, not in the global sheet or the built-in values. A name that is
    // merely marked as a color doesn't count.
    return m_Floats.count(name) || m_Vectors.count(name) || m_Matrices.count(name) || m_TexEnvs.count(name);
}

size_t PropertySheet::GetMemorySize() const
{
    // An estimate from fixed sizes per entry, such as 4 bytes of key and 16 of value for a vector.
    // Two floats and one vector add 2 * 8 + 20 = 36. Map nodes and the environments behind the
    // pointers are not counted.
    return sizeof(*this) + 8 * m_Floats.size() + 20 * m_Vectors.size() + 68 * m_Matrices.size() +
           16 * m_TexEnvs.size() + 8 * m_Colors.size();
}

// A companion named after the property; a built-in name is the device's own vector.
Vector4f* PropertySheet::Companion(int name, const char* suffix, const Vector4f& initial)
{
    // Turns the ID back into its text so that the suffix can be added: "_MainTex" with "_ST" gives
    // "_MainTex_ST".
    FastPropertyName property;
    property.index = name;
    std::string companionName = std::string(property.GetName()) + suffix;
    int builtinIndex = -1;
    if (FindBuiltinVectorParam(companionName.c_str(), &builtinIndex))
    {
        GfxDevice* device = GetGfxDevicePtr();
        // Without a device, even a built-in name falls through to a vector in this sheet.
        if (device != nullptr)
            return &device->GetBuiltinParamValues().GetWritableVectorParam(builtinIndex);
    }
    int id = GetPropertyNameID(companionName.c_str());
    // try_emplace leaves an existing vector alone, so a value set earlier under the companion's
    // name survives. Entries of a std::map don't move when others are added, so the pointer stays
    // good as long as the entry is not erased.
    return &m_Vectors.try_emplace(id, initial).first->second;
}

void PropertySheet::EnsureCompanions(int name, TexEnvEntry& entry)
{
    // A pointer already in place is kept, which saves building and looking up the name on later
    // calls.
    if (entry.scaleOffset == nullptr)
        entry.scaleOffset = Companion(name, "_ST", kDefaultScaleOffset);
    if (entry.texelSize == nullptr)
        entry.texelSize = Companion(name, "_TexelSize", kDefaultTexelSize);
}

PropertySheet::TexEnvEntry& PropertySheet::GetOrCreateTexEnv(int name)
{
    TexEnvEntry& entry = m_TexEnvs[name];
    // A new entry starts with a null environment, so it is filled here before anyone dereferences
    // it.
    if (!entry.texEnv)
        entry.texEnv = std::make_unique<TexEnv>();
    EnsureCompanions(name, entry);
    return entry;
}

// The environment must not be null, because it is written to at once. An entry that already
// existed keeps its companion pointers and their values.
void PropertySheet::SetTexEnv(int name, std::unique_ptr<TexEnv> env)
{
    TexEnvEntry& entry = m_TexEnvs[name];
    entry.texEnv = std::move(env);
    entry.texEnv->scaleOffsetTarget = nullptr;
    EnsureCompanions(name, entry);
}

const TexEnv* PropertySheet::FindTexEnvAnywhere(const PropertySheet* sheet, int name)
{
    if (sheet != nullptr)
        if (const TexEnv* env = sheet->FindTexEnvObject(name))
            return env;
    PropertySheet* global = GetGlobalProperties();
    // When the sheet is the global one it has already been searched, so the second search is
    // skipped.
    return global != nullptr && global != sheet ? global->FindTexEnvObject(name) : nullptr;
}

int PropertySheet::GetTexGen(const PropertySheet* sheet, int name)
{
    const TexEnv* env = FindTexEnvAnywhere(sheet, name);
    return env != nullptr ? env->texGenMode : -1;
}

namespace
{
bool IsUsableTexEnv(const TexEnv* env, int dimension)
{
    // An environment with texture ID 0 counts as empty. Otherwise its dimension must match, unless
    // the caller accepts any.
    return env != nullptr && env->textureID != 0 && (dimension == kTexDimAny || env->textureDimension == dimension);
}

// The device's built-in textures seen as environments, refreshed at each lookup.
const TexEnv* BuiltinTexEnv(int name)
{
    // One environment per built-in index, so the returned pointer outlives the call. Its contents
    // are overwritten by the next lookup of the same index.
    static TexEnv environments[kBuiltinTexEnvParamCount];
    GfxDevice* device = GetGfxDevicePtr();
    int index = name & kFastPropertyIndexMask;
    if (device == nullptr || index >= kBuiltinTexEnvParamCount)
        return nullptr;
    // The leading :: selects the global type, which this function's own name would otherwise hide.
    const ::BuiltinTexEnv& builtin = device->GetBuiltinParamValues().GetWritableTexEnvParam(index);
    TexEnv& env = environments[index];
    env.textureID = env.effectiveTextureID = builtin.textureID;
    env.textureDimension = builtin.dimension;
    return &env;
}

const TexEnv* TexEnvOfName(const PropertySheet* sheet, int name)
{
    // As in Resolve, -1 must be caught before the built-in bits are tested.
    if (name == -1)
        return nullptr;
    if (HasBuiltinBits(name))
        return BuiltinTexEnv(name);
    return PropertySheet::FindTexEnvAnywhere(sheet, name);
}

const TexEnv& DefaultTexEnv(int dimension)
{
    if (const TexEnv* env = GetDefaultTexEnv(dimension))
        return *env;
    // Used when the library has no default for the dimension, so the caller still gets a valid
    // reference to an empty environment.
    static const TexEnv fallback;
    return fallback;
}
} // namespace

TexEnv* PropertySheet::GetTexEnv(const PropertySheet* sheet, int name, int dimension)
{
    // Preparing the environment for a draw keeps the default texture it binds in the environment.
    return const_cast<TexEnv*>(FindTexEnv(sheet, name, dimension));
}

const TexEnv* PropertySheet::FindTexEnv(const PropertySheet* sheet, int name, int dimension)
{
    // A built-in name goes from the device straight to the default of the dimension, without
    // trying either sheet.
    if (name != -1 && HasBuiltinBits(name))
    {
        const TexEnv* builtin = BuiltinTexEnv(name);
        if (IsUsableTexEnv(builtin, dimension))
            return builtin;
        return &DefaultTexEnv(dimension);
    }
    if (sheet != nullptr)
        if (const TexEnv* env = sheet->FindTexEnvObject(name))
        {
            if (IsUsableTexEnv(env, dimension))
                return env;
            // The property's own default texture is tried when its environment is empty or of the
            // wrong dimension. This goes one step only: the default's own default is not followed.
            const TexEnv* fallback = TexEnvOfName(sheet, env->defaultTexture);
            if (IsUsableTexEnv(fallback, dimension))
                return fallback;
        }
    // In the global sheet only the environment itself is considered, not the default texture it
    // names.
    if (const PropertySheet* global = GetGlobalProperties())
        if (const TexEnv* env = global->FindTexEnvObject(name); IsUsableTexEnv(env, dimension))
            return env;
    return &DefaultTexEnv(dimension);
}

bool PropertySheet::GetTexEnvDimensionAndTexGen(const PropertySheet* sheet, int name, int& dimension, int& texGen)
{
    // Reports the environment as found, even with no texture bound, and doesn't substitute a
    // default as GetTexEnv does.
    const TexEnv* env = TexEnvOfName(sheet, name);
    dimension = env != nullptr ? env->textureDimension : -1;
    texGen = env != nullptr ? env->texGenMode : -1;
    return env != nullptr;
}

void PropertySheet::UpdateScaleOffset(TexEnvEntry& entry)
{
    // The two scales are multiplied but the offset is taken as it is: scale 2 with uvScale 0.5 and
    // offset 0.25 gives 1 in x and 0.25 in z.
    const TexEnv& env = *entry.texEnv;
    *entry.scaleOffset = Vector4f(env.scale[0] * env.uvScale[0], env.scale[1] * env.uvScale[1], env.offset[0],
        env.offset[1]);
}

void PropertySheet::SetTextureScale(int name, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetScale(x, y);
    // The companion holds a computed copy, so it must be refreshed after each change to the scale
    // or offset.
    UpdateScaleOffset(entry);
}

void PropertySheet::SetTextureOffset(int name, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetOffset(x, y);
    UpdateScaleOffset(entry);
}

void PropertySheet::SetTextureScaleOffsetComponent(int name, int component, float value)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetScaleOffsetComponent(component, value);
    UpdateScaleOffset(entry);
}

void PropertySheet::SetTextureRotation(int name, float degrees)
{
    // The companion is built from scale and offset alone, so a rotation needs no refresh.
    GetOrCreateTexEnv(name).texEnv->SetRotation(degrees);
}

bool PropertySheet::BindTexture(int name, TexEnvEntry& entry, Texture* texture)
{
    // A real texture is left for FinishTexture to bind, and true tells the caller to go on to it.
    if (texture != nullptr)
        return true;
    // With no texture, both companions go back to their defaults, so no size or placement of the
    // previous texture lingers in them.
    entry.texEnv->SetTexture(0, kTexDimNone, nullptr, nullptr);
    *entry.scaleOffset = kDefaultScaleOffset;
    *entry.texelSize = kDefaultTexelSize;
    return false;
}

void PropertySheet::FinishTexture(int name, TexEnvEntry& entry, Texture& texture)
{
    TexEnv& env = *entry.texEnv;
    env.SetTexture(texture.GetTextureID(), texture.GetDimension(), &texture, &entry.scaleOffset->x);
    // Computed after the texture is bound, from what the environment then holds. The other
    // companion gets the texel size in x and y and the texture's width and height in z and w, so a
    // 256 by 128 texture puts 256 and 128 there.
    UpdateScaleOffset(entry);
    *entry.texelSize = Vector4f(texture.GetTexelSizeX(), texture.GetTexelSizeY(), (float)texture.GetGLWidth(),
        (float)texture.GetGLHeight());
    const int own = texture.GetDimension();
    // A property declared for any dimension skips this check. A mismatch is only logged, and the
    // binding above stands.
    if (env.declaredDimension != kTexDimAny && own != env.declaredDimension)
    {
        FastPropertyName property;
        property.index = name;
        ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
            TextureDimensionName(own), TextureDimensionName(env.declaredDimension), property.GetName()));
    }
}

void PropertySheet::SetTexture(int name, Texture* texture)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    if (BindTexture(name, entry, texture))
        FinishTexture(name, entry, *texture);
}

void PropertySheet::SetTextureWithScaleOffset(int name, Texture* texture, float scaleX, float scaleY, float offsetX,
    float offsetY, float pivotX, float pivotY, float rotation)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    // Without a texture the given placement is dropped, since the return comes before it is
    // stored.
    if (!BindTexture(name, entry, texture))
        return;
    TexEnv& env = *entry.texEnv;
    env.SetOffset(offsetX, offsetY);
    env.SetScale(scaleX, scaleY);
    env.SetPivot(pivotX, pivotY);
    env.SetRotation(rotation);
    FinishTexture(name, entry, *texture);
}

const float* PropertySheet::GetFloat(const PropertySheet* sheet, int name, int* source)
{
    // A built-in float is the x component of the built-in vector with that index.
    return Resolve<float>(sheet, name, source, kZeroFloat,
        [](const PropertySheet& s, int n) { return s.FindFloat(n); },
        [](int n) { const Vector4f* v = BuiltinVector(n); return v != nullptr ? &v->x : nullptr; });
}

const Vector4f* PropertySheet::GetVector(const PropertySheet* sheet, int name, int* source)
{
    return Resolve<Vector4f>(sheet, name, source, kZeroVector,
        [](const PropertySheet& s, int n) { return s.FindVector(n); }, BuiltinVector);
}

const Matrix4x4f* PropertySheet::GetMatrix(const PropertySheet* sheet, int name, int* source)
{
    // A matrix that is not found reads as identity, so multiplying by it changes nothing, while a
    // missing float reads as 0.
    return Resolve<Matrix4x4f>(sheet, name, source, IdentityMatrix(),
        [](const PropertySheet& s, int n) { return s.FindMatrix(n); }, BuiltinMatrix);
}

PropertySheet* GetGlobalProperties() { return g_GlobalProperties; }

void CreateGlobalProperties()
{
    // A second call keeps the existing sheet and its values.
    if (g_GlobalProperties == nullptr)
        g_GlobalProperties = new PropertySheet();
}

void DestroyGlobalProperties()
{
    // Gives up the library's reference. The pointer is cleared afterwards, so later lookups skip
    // the global sheet and a new one can be created.
    if (g_GlobalProperties != nullptr)
        g_GlobalProperties->Release();
    g_GlobalProperties = nullptr;
}

float FloatOrProperty::Get(const PropertySheet* sheet) const
{
    // A property of -1 marks a literal value. Any other ID is looked up, and the result can be
    // dereferenced because GetFloat never returns null.
    return property == -1 ? value : *PropertySheet::GetFloat(sheet, property);
}

Vector4f VectorOrProperty::Get(const PropertySheet* sheet) const
{
    // A vector property takes precedence, and the four components are then not read.
    if (vectorProperty != -1)
        return *PropertySheet::GetVector(sheet, vectorProperty);
    // Each component may be a literal or a property of its own: 1, a property holding 0.5, 0 and 1
    // give (1, 0.5, 0, 1).
    return Vector4f(components[0].Get(sheet), components[1].Get(sheet), components[2].Get(sheet),
        components[3].Get(sheet));
}
} // namespace Tintscape
