/*
 * Turns shader text into run-time data and keeps each shader on data of its own, on one shared
 * default set, or on none while it waits. New text goes through Parse, which replaces the data,
 * and then PostLoad, which selects sub-shaders and caches the shadow passes. Without a graphics
 * device Parse stores just the name, the default properties and a flag, and the accessors complete
 * the work through ParseIfNeeded once a device exists. Ownership is decided by comparing with
 * g_DefaultShaderData, so that pointer must outlive the shaders that use it.
 */
#include "Runtime/Shaders/Shader.h"

#include <memory>
#include <vector>

#include "External/tintscape/Library/IntShader.h"
#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/ShaderBuilder.h"
#include "External/tintscape/Library/ShaderParser.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GrabPass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The terrain, tree and grass shading's names, then the grab passes' default
// texture, interned at start-up in this order before any shader loads: the
// name counter numbers them so.
[[maybe_unused]] const FastPropertyName kStartupPropertyNames[] = {
    FastPropertyName("_Cutoff"),
    FastPropertyName("_MainTex"),
    FastPropertyName("_maxDistanceSqr"),
    FastPropertyName("_CameraPosition"),
    FastPropertyName("_WaveAndDistance"),
    FastPropertyName("_WavingTint"),
    FastPropertyName("_CameraRight"),
    FastPropertyName("_CameraUp"),
    FastPropertyName("_Control"),
    FastPropertyName("_Wind"),
    FastPropertyName("_TerrainTreeLightDirections0"),
    FastPropertyName("_TerrainTreeLightDirections1"),
    FastPropertyName("_TerrainTreeLightDirections2"),
    FastPropertyName("_TerrainTreeLightDirections3"),
    FastPropertyName("_TerrainTreeLightColors0"),
    FastPropertyName("_TerrainTreeLightColors1"),
    FastPropertyName("_TerrainTreeLightColors2"),
    FastPropertyName("_TerrainTreeLightColors3"),
    FastPropertyName(Tintscape::GrabPass::kDefaultTextureName),
};

// The stage outputs its constant colour alone, so whatever is bound to _Dummy does not change the
// result.
const char kDefaultShaderText[] =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] "
    "{ constantColor (1,0,1,1) combine constant }}}\t \n}";

// Null until a device exists. Many shaders may point at it, and FreeOwnData leaves it alone.
Tintscape::IntShader* g_DefaultShaderData = nullptr;
Shader* g_DefaultShader = nullptr;

Tintscape::IntShader* ParseText(const std::string& text, Tintscape::ShaderErrors& errors, std::string* outName)
{
    std::unique_ptr<Tintscape::ParserShader> tree;
    Tintscape::IntShader* result =
        Tintscape::ParseShader(text.data(), text.size(), tree, errors, GetShaderRenderer());
    // The tree is needed only for the name and is freed on return. When parsing produced no tree,
    // the name comes from the library's global instead.
    if (outName != nullptr)
        *outName = tree ? tree->name : Tintscape::CurrentShaderName;
    return result;
}

// Which sub-shaders can run depends on the device: without one (a tool
// writing assets) nothing is parsed yet, and shaders parse on first use.
bool CanParse()
{
    return GetGfxDevicePtr() != nullptr;
}

void CreateDefaultShaderData()
{
    // The pointer stays null while there is no device, so until then each call repeats the library
    // set-up and the finder registration below.
    if (g_DefaultShaderData != nullptr)
        return;
    Tintscape::InitializeLibrary();
    Tintscape::SetParsedShaderFinder(&::FindParsedShaderByName);
    if (!CanParse())
        return;
    Tintscape::ShaderErrors errors;
    g_DefaultShaderData = ParseText(kDefaultShaderText, errors, nullptr);
    if (!errors.Empty())
        ErrorString("Default Shader has errors! Something is wrong.");
}

bool HasLightMode(Tintscape::Pass& pass, const char* mode)
{
    const char* value = Tintscape::FindTagValue(pass.tags, "LIGHTMODE");
    return value != nullptr && StrICmp(value, mode) == 0;
}

// Searches the sub-shaders in order, not just the active one, and returns the first match. The
// result points into the shader's data, so a cached one has to be cleared or found again when that
// data is replaced.
Tintscape::Pass* FindPassWithLightMode(Tintscape::IntShader& shader, const char* mode)
{
    for (int s = 0; s < shader.GetSubShaderCount(); ++s)
    {
        Tintscape::SubShader& subShader = shader.GetSubShader(s);
        for (int p = 0; p < subShader.GetUsablePassCount(); ++p)
            if (HasLightMode(*subShader.GetPass(p), mode))
                return subShader.GetPass(p);
    }
    return nullptr;
}
} // namespace

int GetShaderRenderer()
{
    GfxDevice* device = GetGfxDevicePtr();
    // Tools that run without a device read default properties as if for this renderer.
    return device != nullptr ? device->GetRenderer() : Tintscape::kRendererGLES20;
}

Shader::Shader(MemLabelId label, ObjectCreationMode mode) : TextAsset(label, mode)
{
    CreateDefaultShaderData();
    m_Shader = g_DefaultShaderData;
    // PostLoad selects sub-shaders inside the shared data, which other shaders use too, so it is
    // left out when the object is made off the main thread.
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    FreeOwnData();
    // Only a shader that is not persistent leaves the mapper here; the entry of a persistent one
    // stays.
    if (!IsPersistent())
        if (ScriptMapper* mapper = GetScriptMapperIfPresent())
            mapper->RemoveShader(this);
    // Each removal unlinks the front node, so the loop ends when the list is empty. Walking the
    // list instead would step on from a node that was just unlinked.
    while (!m_Materials.empty())
        m_Materials.front().RemoveFromList();
    // Lets GetDefault create a new object instead of returning a destroyed one.
    if (g_DefaultShader == this)
        g_DefaultShader = nullptr;
}

// Leaves the shader without data but does not touch the cached shadow passes. A caller that keeps
// the shader alive must clear those and then assign new data or mark it for parsing.
void Shader::FreeOwnData()
{
    if (m_PendingProperties != nullptr)
        m_PendingProperties->Release();
    m_PendingProperties = nullptr;
    if (m_Shader != g_DefaultShaderData)
        delete m_Shader;
    m_Shader = nullptr;
}

// A shader still waiting to be parsed also gives false, because this does not trigger the parse.
bool Shader::IsSupported() const { return m_Shader != nullptr && m_Shader != g_DefaultShaderData; }

void Shader::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    Parse(m_Script);
    PostLoad();
}

void Shader::FinishLoadingThreadRead()
{
    // Data of its own is kept. With no device both pointers are null, so the shader is marked in
    // that case as well.
    if (m_Shader != g_DefaultShaderData)
        return;
    m_Shader = nullptr;
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    // A null pointer alone is not enough: ParseIfNeeded reads this flag to choose between parsing
    // the shader's text and taking the shared data.
    m_NeedsParsing = true;
}

void Shader::SetScriptText(const std::string& text, bool raw)
{
    AssignScriptText(text);
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    Parse(m_Script);
    PostLoad();
}

bool Shader::SetScript(const std::string& text)
{
    SetScriptText(text, true);
    // Without a device this is false even for a good text, since nothing has been parsed yet.
    return IsSupported();
}

void Shader::Parse(const std::string& text)
{
    if (!CanParse())
    {
        // Must come before the new defaults are stored, because it also releases the pending sheet
        // of an earlier text.
        FreeOwnData();
        m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
        m_NeedsParsing = true;
        // Materials made meanwhile still learn the shader's properties.
        m_PendingProperties = Tintscape::ParseDefaultProperties(text.data(), text.size(), GetShaderRenderer(),
                                                                &m_ShaderName);
        return;
    }
    // The shader may have been constructed before the device existed; the fallbacks below need the
    // shared data.
    CreateDefaultShaderData();
    // Cleared before the text is parsed. If the text leads back to this shader,
    // FindParsedShaderByName then does not parse it again but gets the shared data through
    // ParseIfNeeded, which ends the recursion.
    m_NeedsParsing = false;
    FreeOwnData();
    Tintscape::ShaderErrors errors;
    Tintscape::IntShader* result = ParseText(text, errors, &m_ShaderName);
    // Done after parsing, since a lookup of this shader in the meantime may have run PostLoad and
    // cached passes of the shared data.
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    if (result == nullptr)
    {
        PrintToConsole("Unsupported: %s\n", m_ShaderName.c_str());
        result = g_DefaultShaderData;
    }
    else if (result->GetSubShaderCount() == 0)
    {
        char message[255];
        std::snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", m_ShaderName.c_str());
        ErrorStringInstanceID(message, GetInstanceID());
        // The result is not yet in m_Shader, so FreeOwnData would not find it and it is deleted
        // here.
        delete result;
        result = g_DefaultShaderData;
    }
    m_Shader = result;
}

void Shader::PostLoad()
{
    // Nothing to select while the shader waits for a device; ParseIfNeeded calls this again after
    // supplying data.
    if (m_Shader == nullptr)
        return;
    m_Shader->SelectSubShaders();
    m_ShadowCasterPass = FindPassWithLightMode(*m_Shader, "SHADOWCASTER");
    m_ShadowCollectorPass = FindPassWithLightMode(*m_Shader, "SHADOWCOLLECTOR");
}

void Shader::ParseIfNeeded() const
{
    if (m_Shader != nullptr || !CanParse())
        return;
    // The const accessors come through here, so the late parse has to modify a const object.
    Shader& self = const_cast<Shader&>(*this);
    if (m_NeedsParsing)
        self.Parse(m_Script);
    else
    {
        // Made before the device: the shared data it would have started on.
        CreateDefaultShaderData();
        self.m_Shader = g_DefaultShaderData;
    }
    self.PostLoad();
}

Tintscape::IntShader* Shader::GetShaderLabShader() const
{
    ParseIfNeeded();
    return m_Shader;
}

const ChannelAssigns* Shader::SetPass(int subShaderIndex, int passIndex, const Tintscape::PropertySheet* sheet)
{
    ParseIfNeeded();
    if (m_Shader == nullptr)
        return nullptr;
    // The indexes are passed on unchecked, so they must be valid for the current data, which may
    // be the shared set.
    return m_Shader->GetSubShader(subShaderIndex).GetPass(passIndex)->ApplyPass(sheet);
}

const Tintscape::PropertySheet& Shader::GetDefaultProperties() const
{
    static const Tintscape::PropertySheet s_Empty;
    ParseIfNeeded();
    // The sources are tried in order: the pending sheet of an unparsed text, the shader's data,
    // the shared data, then an empty sheet. The reference is good only until the shader is parsed
    // again.
    if (m_Shader == nullptr && m_PendingProperties != nullptr)
        return *m_PendingProperties;
    const Tintscape::IntShader* shader = m_Shader != nullptr ? m_Shader : g_DefaultShaderData;
    return shader != nullptr && shader->GetDefaultProperties() != nullptr ? *shader->GetDefaultProperties() : s_Empty;
}

Tintscape::PropertySheet* Shader::MakeProperties() const
{
    return new Tintscape::PropertySheet(GetDefaultProperties());
}

int Shader::FindSubShaderWithTagValue(int tagID, int valueID) const
{
    ParseIfNeeded();
    // Minus one stands both for no data and for no match; with several matches the lowest index
    // wins.
    if (m_Shader == nullptr)
        return -1;
    for (int i = 0; i < m_Shader->GetSubShaderCount(); ++i)
    {
        const std::map<int, int>& tags = m_Shader->GetSubShader(i).tags;
        auto it = tags.find(tagID);
        if (it != tags.end() && it->second == valueID)
            return i;
    }
    return -1;
}

int Shader::GetActiveSubShaderIndex(int renderPath) const
{
    ParseIfNeeded();
    return m_Shader != nullptr ? m_Shader->GetActiveSubShaderIndex(renderPath) : 0;
}

int Shader::GetRenderQueue() const
{
    ParseIfNeeded();
    return m_Shader != nullptr ? m_Shader->GetRenderQueue() : Tintscape::kDefaultRenderQueue;
}

int Shader::GetPassCount() const
{
    ParseIfNeeded();
    return m_Shader != nullptr && m_Shader->GetSubShaderCount() > 0 ? m_Shader->GetSubShader(0).GetUsablePassCount()
                                                                     : 0;
}

Shader* Shader::GetDefault()
{
    if (g_DefaultShader != nullptr)
        return g_DefaultShader;
    g_DefaultShader =
        static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    g_DefaultShader->Reset();
    // Without a device this is null, and ParseIfNeeded supplies the shared data later.
    g_DefaultShader->m_Shader = g_DefaultShaderData;
    g_DefaultShader->PostLoad();
    g_DefaultShader->SetHideFlags(kHideInHierarchy | kDontSave | kNotEditable);
    return g_DefaultShader;
}

void Shader::ReloadAllShaders()
{
    std::vector<int> ids;
    Object::FindInstanceIDsOfType(ClassID(Shader), &ids);
    // All shaders drop their own data before the first one is parsed again. A lookup by name
    // during the second loop then meets a marked shader and parses it afresh instead of returning
    // data from before the reload.
    for (int id : ids)
        if (Shader* shader = static_cast<Shader*>(Object::IDToPointer(id)))
            if (shader->IsSupported())
            {
                shader->FreeOwnData();
                shader->m_ShadowCasterPass = shader->m_ShadowCollectorPass = nullptr;
                shader->m_NeedsParsing = true;
            }
    for (int id : ids)
        if (Shader* shader = static_cast<Shader*>(Object::IDToPointer(id)))
            if (shader != g_DefaultShader)
            {
                shader->Parse(shader->m_Script);
                shader->PostLoad();
            }
}

void Shader::CleanupEmptyShaderData()
{
    // Must run after the last shader is destroyed. Once this pointer is null, FreeOwnData no
    // longer recognises the shared data, and a shader still on it would delete it again.
    delete g_DefaultShaderData;
    g_DefaultShaderData = nullptr;
    Tintscape::SetParsedShaderFinder(nullptr);
    Tintscape::CleanupLibrary();
}

// Reads the data as it stands without starting a parse, so an unparsed shader reports an empty
// list and no fallback. The references are local copies, and changes made by the transfer are not
// written back.
void Shader::TransferImpliedReferences(ReferenceRemapTransfer& transfer)
{
    std::vector<PPtr<Shader>> used;
    if (m_Shader != nullptr)
        for (int id : m_Shader->usedShaders)
            used.push_back(PPtr<Shader>::FromInstanceID(id));
    transfer.Transfer(used, "usedScriptsPPtrHack", 1);
    if (m_Shader == nullptr || m_Shader->fallbackName.empty())
        return;
    ScriptMapper* mapper = GetScriptMapperIfPresent();
    PPtr<Shader> fallback(mapper != nullptr ? mapper->FindShader(m_Shader->fallbackName) : nullptr);
    transfer.Transfer(fallback, "m_Fallback", 1);
}

IMPLEMENT_CLASS(Shader)
IMPLEMENT_OBJECT_SERIALIZE(Shader)
