#pragma once
// A material whose textures are meant to come from a procedural package. In
// this engine it is a serialized shell: it reads, writes, remaps and
// describes the package reference, the requested size, the generated
// textures and the package's inputs, and copies itself for a renderer;
// nothing generates textures. Everything it draws with is the material's.
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/Texture2D.h"
#include <cfloat>
#include <set>
#include <string>
#include <vector>

// Kept out of the engine's class list: this class is never read from a player's files.
enum { ClassID_ProceduralMaterial = 185 };

struct SubstanceArchiveType
{
    static const char* GetClassStringStatic() { return "SubstanceArchive"; }
};
struct ProceduralTextureType
{
    static const char* GetClassStringStatic() { return "ProceduralTexture"; }
};

struct SubstanceValue
{
    DECLARE_SERIALIZE(SubstanceValue)
    float scalar[4] = { 0, 0, 0, 0 };
    PPtr<Texture2D> texture;
};

struct SubstanceEnumItem
{
    DECLARE_SERIALIZE(SubstanceEnumItem)
    int value = 0;
    std::string text;
};

struct SubstanceInput
{
    DECLARE_SERIALIZE(SubstanceInput)
    std::string name;
    std::string group;
    int type = 1;
    SubstanceValue value;
    int internalType = 0;
    unsigned internalIndex = 0;
    unsigned internalIdentifier = 0;
    float minimum = -FLT_MAX;
    float maximum = FLT_MAX;
    float step = 0;
    unsigned flags = 8;
    std::set<unsigned> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;
    int unused = 0;   // a run-time member, neither read nor set
};

class ProceduralMaterial : public Material
{
    REGISTER_DERIVED_CLASS(ProceduralMaterial, Material)
    DECLARE_OBJECT_SERIALIZE(ProceduralMaterial)
public:
    ProceduralMaterial(MemLabelId label, ObjectCreationMode mode);

    // The renderer's copy: package, size, textures and inputs, with the flags
    // re-marked; the caller completes it as for any material.
    ProceduralMaterial* CloneForInstance() const;

    PPtr<SubstanceArchiveType> m_SubstancePackage;
    int m_Width = 9;
    int m_Height = 9;
    std::vector<PPtr<ProceduralTextureType>> m_Textures;
    std::vector<SubstanceInput> m_Inputs;
    int m_AnimationUpdateRate = 42;
    unsigned m_Flags = 0;

private:
    int m_RunTimeA = 0, m_RunTimeB = 0;
    int m_RunTimeState = 0;
};

template<class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    TRANSFER(texture);
}

template<class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    TRANSFER(value);
    TRANSFER(text);
    transfer.Align();
}

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    transfer.Align();
    TRANSFER(group);
    transfer.Align();
    TRANSFER(type);
    TRANSFER(value);
    TRANSFER(internalType);
    TRANSFER(internalIndex);
    TRANSFER(internalIdentifier);
    TRANSFER(minimum);
    TRANSFER(maximum);
    TRANSFER(step);
    TRANSFER(flags);
    TRANSFER(alteredTexturesUID);
    TRANSFER(enumValues);
    // An input read from a file is marked as not yet applied.
    if (transfer.IsReading())
        flags = (flags & ~0x0Cu) | 0x08u;
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_SubstancePackage);
    TRANSFER(m_Width);
    TRANSFER(m_Height);
    TRANSFER(m_Textures);
    TRANSFER(m_Inputs);
    TRANSFER(m_Flags);
    TRANSFER(m_AnimationUpdateRate);
}
