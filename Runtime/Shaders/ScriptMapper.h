#pragma once
// The global manager that knows every shader of the project by name.

#include <map>
#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Shader;
namespace Tintscape
{
class IntShader;
}

// Shader references with their names; the name index is rebuilt after every read.
class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Add(Shader* shader, const std::string& name);
    // The last shader of the name that is not hidden with flags 1, 4 and 8, else the first found.
    Shader* FindByName(const std::string& name) const;
    // True when the name index lost an entry.
    bool RemoveObject(Shader* shader);
    void RebuildNameIndex();

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(ScriptMapper)

    ScriptMapper(MemLabelId label, ObjectCreationMode mode);

    bool IgnoreInUnusedAssetScan() const override { return true; }

    // By name, then by the current name of an old one; null when neither is found.
    Shader* FindShader(const std::string& name) const;
    // Enters the shader under the name it declares.
    void AddShader(Shader* shader);
    bool RemoveShader(Shader* shader) { return m_Shaders.RemoveObject(shader); }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    NameToObjectMap m_Shaders;
};

ScriptMapper& GetScriptMapper();
ScriptMapper* GetScriptMapperIfPresent();

// The parsed form of the shader of a name (the shader library's lookup for
// fallbacks and UsePass, installed with the first shader) (parsing it when it waits for that), or null; its instance ID (0 when none) goes to instanceID when given.
Tintscape::IntShader* FindParsedShaderByName(const std::string& name, int* instanceID);

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The references are reported; the map keeps its own.
        ObjectToName copy = m_ObjectToName;
        transfer.Transfer(copy, "m_ObjectToName");
        return;
    }
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    if constexpr (TransferFunction::IsReading())
        RebuildNameIndex();
}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}
