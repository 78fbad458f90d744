/*
 * Resolves shader names to shader objects and, for the shader library, to parsed data. Two maps
 * work together: one from reference to name, which is what gets serialized, and a name index
 * derived from it that can hold several shaders under one name. A lookup tries the name as given,
 * then its replacement from the table of old names. FindParsedShaderByName adds parsing on demand,
 * so a shader being parsed can pull in another one.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/ShaderParser.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Names that shaders were known by before they were renamed.
const char* const kOldShaderNames[][2] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
};

// A shader counts as hidden only when all three flags are set; one or two of them are not enough.
const int kHiddenInternalFlags = kHideInHierarchy | kDontSave | kNotEditable;
} // namespace

void NameToObjectMap::Add(Shader* shader, const std::string& name)
{
    PPtr<Shader> reference(shader);
    // A reference already present is refused, so a second Add keeps the first name and puts no
    // duplicate into the name index.
    if (!m_ObjectToName.emplace(reference, name).second)
        return;
    m_NameToObject.emplace(name, reference);
}

Shader* NameToObjectMap::FindByName(const std::string& name) const
{
    Shader* result = nullptr;
    auto range = m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second;
        if (shader == nullptr)
            continue;
        // Equal names are visited in insertion order. With hidden A, visible B and hidden C, A is
        // taken because nothing was found yet, B replaces it and C is passed over.
        if ((shader->GetHideFlags() & kHiddenInternalFlags) != kHiddenInternalFlags || result == nullptr)
            result = shader;
    }
    return result;
}

bool NameToObjectMap::RemoveObject(Shader* shader)
{
    // Entries are matched by instance ID, so no stored reference has to be resolved while the
    // shader is being destroyed. Null is treated as ID 0.
    const int id = shader != nullptr ? shader->GetInstanceID() : 0;
    bool removed = false;
    for (auto it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        if (it->second.GetInstanceID() == id)
        {
            it = m_NameToObject.erase(it);
            removed = true;
        }
        else
            ++it;
    }
    m_ObjectToName.erase(PPtr<Shader>::FromInstanceID(id));
    return removed;
}

void NameToObjectMap::RebuildNameIndex()
{
    // Without the clear, the multimap would keep its old entries beside the new ones. Shaders that
    // share a name end up in the order of their references, not in the order they were added.
    m_NameToObject.clear();
    for (const auto& [reference, name] : m_ObjectToName)
        m_NameToObject.emplace(name, reference);
}

ScriptMapper::ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    if (Shader* shader = m_Shaders.FindByName(name))
        return shader;
    // Reached only when no shader bears the name itself. " Glossy" is looked up once more as
    // "Specular"; the replacement is not translated again, and the result may be null.
    for (const auto& pair : kOldShaderNames)
        if (name == pair[0])
            return m_Shaders.FindByName(pair[1]);
    return nullptr;
}

void ScriptMapper::AddShader(Shader* shader)
{
    if (shader != nullptr)
        m_Shaders.Add(shader, shader->GetName());
}

ScriptMapper& GetScriptMapper()
{
    // The manager must exist, because the pointer is dereferenced. Callers that may run without it
    // use GetScriptMapperIfPresent.
    return *static_cast<ScriptMapper*>(GetManagerByIndex(ManagerContext::kScriptMapper));
}

ScriptMapper* GetScriptMapperIfPresent()
{
    return static_cast<ScriptMapper*>(GetManagerIfExists(ManagerContext::kScriptMapper));
}

Tintscape::IntShader* FindParsedShaderByName(const std::string& name, int* instanceID)
{
    // This can be called in the middle of parsing another shader, whose name is in this global.
    // Saving and restoring it around both the lookup and the parse gives the caller its own name
    // back.
    std::string saved = Tintscape::CurrentShaderName;
    ScriptMapper* mapper = GetScriptMapperIfPresent();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    Tintscape::CurrentShaderName = saved;
    if (shader == nullptr)
    {
        if (instanceID != nullptr)
            *instanceID = 0;
        return nullptr;
    }
    if (shader->GetNeedsParsing())
    {
        saved = Tintscape::CurrentShaderName;
        shader->Parse(shader->GetScriptText());
        // Parse only replaces the data; PostLoad has to follow to select sub-shaders and find the
        // shadow passes.
        shader->PostLoad();
        Tintscape::CurrentShaderName = saved;
    }
    if (instanceID != nullptr)
        *instanceID = shader->GetInstanceID();
    // Without a device the shader stays unparsed, so this can be null although a nonzero ID was
    // written.
    return shader->GetShaderLabShader();
}

IMPLEMENT_CLASS(ScriptMapper)
IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)
