/*
 * Builds the run-time sub-shaders of one shader and chooses which of them each render path draws
 * with. Sub-shaders are added in order of preference, LinkFallback appends copies of another
 * shader's, Finish drops the unsupported ones and gathers vertex channels, and SelectSubShaders
 * then sets paths, queue and projector flag. The calls need that order, since selection stores
 * indexes into the list that a later removal would shift. Passes are reference-counted and shared
 * between a sub-shader and its copies, while each sub-shader belongs to one shader. The shader
 * finder and the global LOD limit are shared by all shaders.
 */
#include "External/tintscape/Library/IntShader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "External/tintscape/Library/ParseTree.h"
#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "External/tintscape/Library/UsePass.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace Tintscape
{
namespace
{
ParsedShaderFinder g_ParsedShaderFinder;
int g_GlobalMaximumLOD = INT_MAX;
} // namespace

// The results are single bits matching 1 << RenderPath, so 4 is kRenderPathForward (index 2).
// SelectSubShaders tests these bits, so a change to the enum order has to be repeated here.
uint32_t RenderPathBits(int lightMode)
{
    switch (lightMode)
    {
    case kLightModeVertex: return 1;
    case kLightModeVertexLM:
    case kLightModeVertexLMRGBM: return 2;
    case kLightModeForwardBase: return 4;
    case kLightModePrePassBase:
    case kLightModePrePassFinal: return 8;
    default: return 0;
    }
}

void SetParsedShaderFinder(ParsedShaderFinder finder) { g_ParsedShaderFinder = std::move(finder); }

IntShader* FindParsedShaderByName(const std::string& name, int* instanceID)
{
    return g_ParsedShaderFinder ? g_ParsedShaderFinder(name, instanceID) : nullptr;
}

int GetGlobalMaximumLOD() { return g_GlobalMaximumLOD; }
void SetGlobalMaximumLOD(int lod) { g_GlobalMaximumLOD = lod; }

// The usable count restarts at the full pass count because IsSupported runs again on the copy and
// lowers it afresh. With three passes, one of them an unsupported shadow caster, the original
// counts 2 and the copy starts at 3, then drops to 2 in its own Finish.
SubShader::SubShader(const SubShader& other)
    : tags(other.tags), channels(other.channels), lod(other.lod), m_Passes(other.m_Passes),
      m_UsablePassCount((int)other.m_Passes.size())
{
    for (Pass* pass : m_Passes)
        pass->AddRef();
}

SubShader::~SubShader()
{
    // Gives back the one reference per pass that AddPass took over or the copy constructor added.
    for (Pass* pass : m_Passes)
        pass->Release();
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    m_UsablePassCount = (int)m_Passes.size();
}

bool SubShader::IsSupported(const PropertySheet* sheet)
{
    // The index moves on only when a pass is kept; after an erase the next pass already sits at i.
    for (size_t i = 0; i < m_Passes.size();)
    {
        Pass* pass = m_Passes[i];
        if (pass->IsSupported(sheet))
        {
            ++i;
            continue;
        }
        // An unsupported pass does not always sink the sub-shader: its light mode decides. Text
        // that names no light mode gives -1 and rejects the sub-shader like an ordinary pass.
        const char* lightMode = FindTagValue(pass->tags, "LIGHTMODE");
        int mode = lightMode != nullptr ? FindLightMode(lightMode) : -1;
        if (mode == kLightModeShadowCaster || mode == kLightModeShadowCollector)
        {
            // Kept, but beyond the passes that index loops reach.
            --m_UsablePassCount;
            ++i;
        }
        else if (mode == kLightModeVertexLMRGBM)
        {
            // The reference is dropped before the erase, which removes the list's only pointer to
            // the pass.
            pass->Release();
            m_Passes.erase(m_Passes.begin() + i);
            --m_UsablePassCount;
        }
        else
            return false;
    }
    return true;
}

void SubShader::ComputeRenderPaths()
{
    // Starts from zero so that the method can be run again after tags or passes change.
    renderPathMask = 0;
    hasForwardAddPass = forwardAddShadows = false;
    bool hasAlwaysPass = false;
    for (Pass* pass : m_Passes)
    {
        int mode = pass->GetLightMode();
        renderPathMask |= RenderPathBits(mode);
        if (mode == kLightModeForwardAdd)
        {
            hasForwardAddPass = true;
            forwardAddShadows = forwardAddShadows || pass->HasShadowVariants();
        }
        hasAlwaysPass = hasAlwaysPass || mode == kLightModeAlways;
    }
    // When no pass marks a path, an always pass makes the sub-shader serve the vertex and forward
    // paths. One unlit pass without a light mode tag therefore gives mask 5.
    if (renderPathMask == 0 && hasAlwaysPass)
        renderPathMask = 1 | 4;
}

void SubShader::CopyPassesNamed(const std::string& passName, SubShader& destination) const
{
    for (Pass* pass : m_Passes)
        if (pass->name == passName)
        {
            // AddPass takes over a reference, so the destination needs one of its own besides the
            // one held here.
            pass->AddRef();
            destination.AddPass(pass);
        }
}

IntShader::IntShader()
{
    // -1 means that no sub-shader serves the path, which holds for all paths until
    // SelectSubShaders runs.
    std::fill(std::begin(m_ActiveSubShaders), std::end(m_ActiveSubShaders), -1);
}

IntShader::~IntShader()
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    for (SubShader* subShader : m_SubShaders)
        delete subShader;
}

void IntShader::SetDefaultProperties(PropertySheet* sheet)
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

// Appends the fallback's sub-shaders after the shader's own, so they are chosen only where no
// earlier one fits. Must run before Finish, which tests the copies for support and computes their
// channels.
void IntShader::LinkFallback()
{
    if (fallbackName.empty())
        return;
    int instanceID = 0;
    // A fallback chain that leads back to a shader still being built ends there.
    IntShader* fallback = GetShaderBuildStack().Contains(fallbackName) ? nullptr
                                                                       : FindParsedShaderByName(fallbackName, &instanceID);
    // Linking a shader to itself would grow the very list that the loop below walks and invalidate
    // its iterators.
    if (fallback == nullptr || fallback == this)
    {
        LogString(Format("Shader '%s': fallback shader '%s' not found\n", name.c_str(), fallbackName.c_str()));
        return;
    }
    for (SubShader* subShader : fallback->m_SubShaders)
        m_SubShaders.push_back(new SubShader(*subShader));
    usedShaders.push_back(instanceID);
}

void IntShader::Finish(const PropertySheet* defaultProperties)
{
    for (const auto& [dependencyName, shaderName] : dependencies)
    {
        // A dependency that can't be found is only logged; the shader is still finished.
        int instanceID = 0;
        if (FindParsedShaderByName(shaderName, &instanceID) != nullptr)
            usedShaders.push_back(instanceID);
        else
            LogString(Format("Shader '%s': dependency '%s' shader '%s' not found\n", name.c_str(),
                dependencyName.c_str(), shaderName.c_str()));
    }
    // Walks backwards so that an erase shifts only entries already tested.
    for (int i = (int)m_SubShaders.size() - 1; i >= 0; --i)
        if (!m_SubShaders[i]->IsSupported(defaultProperties))
        {
            delete m_SubShaders[i];
            m_SubShaders.erase(m_SubShaders.begin() + i);
        }
    for (SubShader* subShader : m_SubShaders)
    {
        // The mask is rebuilt from the passes that survived the support test, including shadow
        // passes kept outside the usable count.
        subShader->channels = 0;
        for (Pass* pass : subShader->m_Passes)
            subShader->channels |= pass->GetChannelMask(defaultProperties);
    }
}

// The first sub-shader in the list that is within the LOD limit and serves a path wins it.
// Afterwards the forward and pre-pass paths are cleared if a lower path found an earlier
// sub-shader: with 0 serving only vertex and 1 only forward, vertex keeps 0 and forward becomes
// -1.
void IntShader::SelectSubShaders()
{
    for (SubShader* subShader : m_SubShaders)
        subShader->ComputeRenderPaths();
    // A shader's own limit replaces the global one, even when it is larger: 400 against a global
    // 200 gives 400.
    int limit = maximumLOD == -1 ? g_GlobalMaximumLOD : maximumLOD;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        m_ActiveSubShaders[path] = -1;
        for (int i = 0; i < (int)m_SubShaders.size(); ++i)
            if (m_SubShaders[i]->lod <= limit && (m_SubShaders[i]->renderPathMask & (1u << path)))
            {
                m_ActiveSubShaders[path] = i;
                break;
            }
    }
    // A higher path never draws with a sub-shader worse than a lower path uses.
    for (int path = kRenderPathForward; path < kRenderPathCount; ++path)
        for (int lower = 0; lower < path && m_ActiveSubShaders[path] != -1; ++lower)
            if (m_ActiveSubShaders[lower] != -1 && m_ActiveSubShaders[lower] < m_ActiveSubShaders[path])
                m_ActiveSubShaders[path] = -1;

    // Both results are reset before the early return, so a repeated call with no sub-shaders left
    // does not keep old values.
    m_RenderQueue = kDefaultRenderQueue;
    m_IgnoreProjector = false;
    if (m_SubShaders.empty())
        return;
    // Only the first sub-shader sets the queue. An unknown name is logged and leaves the default,
    // as the parser doesn't touch its out value on failure.
    if (const char* queue = FindTagValue(m_SubShaders[0]->tags, "QUEUE"))
        if (!ParseRenderQueueName(queue, m_RenderQueue))
            ErrorString(std::string("Undefined Queue: '") + queue + "'");
    // GetTag gives -1 when the tag is absent. The value is compared by ID, so "True" and "true"
    // are equal.
    int ignoreProjector = GetTag(GetTagID("IGNOREPROJECTOR"), true);
    m_IgnoreProjector = ignoreProjector != -1 && ignoreProjector == GetTagID("true");
}

int IntShader::GetTag(int tagID, bool firstSubShaderOnly) const
{
    for (SubShader* subShader : m_SubShaders)
    {
        auto it = subShader->tags.find(tagID);
        if (it != subShader->tags.end())
            return it->second;
        if (firstSubShaderOnly)
            break;
    }
    return -1;
}

// Matches a queue name as a prefix in any case, then reads a signed offset: "Transparent+1" gives
// 3001 and "Overlay-5" gives 3995. "GeometryLast" fails because no number follows the name, while
// text after a number is ignored.
bool ParseRenderQueueName(const std::string& text, int& queue)
{
    static const struct { const char* name; int queue; } kQueues[] = {
        {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return (char)std::toupper(c); });
    for (const auto& entry : kQueues)
    {
        size_t length = std::strlen(entry.name);
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        long offset = std::strtol(rest, &end, 10);
        if (end != rest)
        {
            // Halving the int range for the clamp leaves room to add the queue base without
            // overflow.
            queue = entry.queue + (int)std::clamp(offset, (long)INT_MIN / 2, (long)INT_MAX / 2);
            return true;
        }
    }
    return false;
}
} // namespace Tintscape
