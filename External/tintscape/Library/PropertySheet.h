#pragma once
// The run-time table of a shader's property values, keyed by property name
// IDs. Lookups that miss the given sheet fall back to the library's global
// sheet; built-in names read the device's built-in values.
#include <map>
#include <memory>
#include <set>

#include "External/tintscape/Library/TexEnv.h"
#include "External/tintscape/Library/ThreadSharedObject.h"
#include "External/tintscape/Library/ValueOrProperty.h"
#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector4.h"

class Material;
class Texture;

namespace Tintscape
{
// Where a looked-up value came from.
enum PropertySource
{
    kPropertyFromSheet = 0,
    kPropertyFromGlobal = 1,
    kPropertyFromBuiltin = 2,
    kPropertyNone = 3,
    kPropertyNotFound = 4
};

class PropertySheet : public ThreadSharedObject
{
public:
    struct TexEnvEntry
    {
        std::unique_ptr<TexEnv> texEnv;
        Vector4f* scaleOffset = nullptr;   // "_ST" companion
        Vector4f* texelSize = nullptr;     // "_TexelSize" companion
    };

    typedef std::map<int, float> Floats;
    typedef std::map<int, Vector4f> Vectors;
    typedef std::map<int, Matrix4x4f> Matrices;
    typedef std::map<int, TexEnvEntry> TexEnvs;

    PropertySheet() {}
    PropertySheet(const PropertySheet& other);
    ~PropertySheet() override;

    void SetFloat(int name, float value) { m_Floats[name] = value; }
    void SetVector(int name, const Vector4f& value) { m_Vectors[name] = value; }
    void SetVectorComponent(int name, int component, float value);
    void SetMatrix(int name, const Matrix4x4f& value) { m_Matrices[name] = value; }

    float* FindFloat(int name);
    Vector4f* FindVector(int name);
    Matrix4x4f* FindMatrix(int name);
    const float* FindFloat(int name) const { return const_cast<PropertySheet*>(this)->FindFloat(name); }
    const Vector4f* FindVector(int name) const { return const_cast<PropertySheet*>(this)->FindVector(name); }
    const Matrix4x4f* FindMatrix(int name) const { return const_cast<PropertySheet*>(this)->FindMatrix(name); }
    TexEnvEntry* FindTexEnv(int name);
    TexEnv* FindTexEnvObject(int name);
    const TexEnv* FindTexEnvObject(int name) const { return const_cast<PropertySheet*>(this)->FindTexEnvObject(name); }
    bool HasProperty(int name) const;

    bool IsColor(int name) const { return m_Colors.count(name) != 0; }
    void MarkAsColor(int name) { m_Colors.insert(name); }
    size_t GetMemorySize() const;

    TexEnvEntry& GetOrCreateTexEnv(int name);
    // Stores a declared texture property's environment (replacing any).
    void SetTexEnv(int name, std::unique_ptr<TexEnv> env);
    void SetTextureScale(int name, float x, float y);
    void SetTextureOffset(int name, float x, float y);
    void SetTextureScaleOffsetComponent(int name, int component, float value);
    void SetTextureRotation(int name, float degrees);
    // Binds the texture (or none) and fills both companions; a texture of another
    // dimension than declared is reported and bound all the same.
    void SetTexture(int name, Texture* texture);
    // The same with saved placement, applied before the companions are computed.
    void SetTextureWithScaleOffset(int name, Texture* texture, float scaleX, float scaleY, float offsetX,
        float offsetY, float pivotX, float pivotY, float rotation);

    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    const Matrices& GetMatrices() const { return m_Matrices; }
    const TexEnvs& GetTexEnvs() const { return m_TexEnvs; }
    const std::set<int>& GetColors() const { return m_Colors; }

    Material* GetOwner() const { return m_Owner; }
    void SetOwner(Material* owner) { m_Owner = owner; }

    // Resolution through the sheet (may be null), the global sheet and the
    // device's built-in values; never null.
    static const float* GetFloat(const PropertySheet* sheet, int name, int* source = nullptr);
    static const Vector4f* GetVector(const PropertySheet* sheet, int name, int* source = nullptr);
    static const Matrix4x4f* GetMatrix(const PropertySheet* sheet, int name, int* source = nullptr);

    // The environment of the name in the sheet (may be null), else in the global sheet.
    static const TexEnv* FindTexEnvAnywhere(const PropertySheet* sheet, int name);
    // Its texture-coordinate generation mode, -1 when the name is in neither.
    static int GetTexGen(const PropertySheet* sheet, int name);
    // The environment to bind for a texture property of the dimension (any for
    // kTexDimAny): built-in, the sheet's (or its default texture's), the global
    // sheet's, else the library's default of the dimension; never null.
    static TexEnv* GetTexEnv(const PropertySheet* sheet, int name, int dimension);
    // The bound dimension and generation mode of the property's environment; false (and -1, -1) when there is none.
    static bool GetTexEnvDimensionAndTexGen(const PropertySheet* sheet, int name, int& dimension, int& texGen);

private:
    static const TexEnv* FindTexEnv(const PropertySheet* sheet, int name, int dimension);
    void EnsureCompanions(int name, TexEnvEntry& entry);
    Vector4f* Companion(int name, const char* suffix, const Vector4f& initial);
    void UpdateScaleOffset(TexEnvEntry& entry);
    // Binds the texture of SetTexture; false when there is none (companions reset).
    bool BindTexture(int name, TexEnvEntry& entry, Texture* texture);
    void FinishTexture(int name, TexEnvEntry& entry, Texture& texture);

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    TexEnvs m_TexEnvs;
    std::set<int> m_Colors;
    Material* m_Owner = nullptr;
};

// The sheet for values that many shaders share; null before the library starts.
PropertySheet* GetGlobalProperties();
void CreateGlobalProperties();
void DestroyGlobalProperties();
} // namespace Tintscape
