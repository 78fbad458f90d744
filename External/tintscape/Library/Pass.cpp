/*
 * Runs a single pass: reads its light mode from tags, tests whether the device can draw it, works
 * out the vertex channels it needs and applies its state. IsSupported comes before ApplyPass,
 * because it creates the texture combiners that ApplyPass sets when no shader is active.
 * GetChannelMask completes the pass's own channel set, which ApplyPass returns when the programs
 * supply none. The hooks for fog mode and grabbing are shared by all passes and do nothing until
 * installed.
 */
#include "External/tintscape/Library/Pass.h"

#include <algorithm>
#include <cctype>

#include "External/tintscape/Library/ParseTree.h"
#include "External/tintscape/Library/Program.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Tintscape
{
namespace
{
// The position in this table is the light mode number, so the order must match the kLightMode
// constants. Names stay in upper case because FindLightMode raises its input before comparing.
const char* const kLightModeNames[kLightModeCount] = {"ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM",
    "FORWARDBASE", "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR"};

std::string UpperCase(std::string text)
{
    // toupper is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)std::toupper(c); });
    return text;
}

enum { kTargetVertex = 1, kTargetColor = 2, kTargetNormal = 3, kTargetTexCoordAll = 4, kTargetTexCoord0 = 5 };
enum { kChannelVertex = 0, kChannelNormal = 1, kChannelColor = 2, kChannelTexCoord = 3 };
enum { kTexGenNone = 0, kTexGenSphereMap = 1, kTexGenObject = 2, kTexGenCubeReflect = 4, kTexGenCubeNormal = 5 };
GlobalFogModeFunction g_GlobalFogMode = nullptr;
} // namespace

void SetGlobalFogModeFunction(GlobalFogModeFunction function) { g_GlobalFogMode = function; }
// Gives 0 until a function is installed.
int GetGlobalFogMode() { return g_GlobalFogMode != nullptr ? g_GlobalFogMode() : 0; }

// Returns null when the tag is absent. The text belongs to the tag table, not to the caller.
const char* FindTagValue(const std::map<int, int>& tags, const char* tag)
{
    auto it = tags.find(GetTagID(tag));
    return it == tags.end() ? nullptr : GetTagName(it->second);
}

int FindLightMode(const std::string& value)
{
    std::string upper = UpperCase(value);
    for (int mode = 0; mode < kLightModeCount; ++mode)
        if (upper == kLightModeNames[mode])
            return mode;
    return -1;
}

Pass::Pass(int passKind) : kind(passKind) {}

Pass::~Pass()
{
    // Combiners exist only if IsSupported created them, and they can be deleted only while there
    // is a device.
    if (combiners != nullptr)
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteTextureCombiners(combiners);
}

void Pass::Release()
{
    // The pass may be gone once this returns, so a caller must not use its pointer afterwards.
    if (--m_RefCount == 0)
        delete this;
}

// Keeps the last reading and reuses it while lighting, tags and the tag table generation are
// unchanged. The generation matters because equal tag IDs can name other texts once the table has
// been cleared.
int Pass::GetLightMode()
{
    if (m_ReadKnown && m_ReadLighting == state.lighting && m_ReadTagTable == GetTagTableGeneration() &&
        m_ReadTags == tags)
        return int(m_LightModeAndOptions >> 16);
    // Without a LIGHTMODE tag, a lit pass counts as vertex-lit and an unlit one as always drawn.
    int mode = state.lighting ? kLightModeVertex : kLightModeAlways;
    bool valid = true;
    if (const char* value = FindTagValue(tags, "LIGHTMODE"))
    {
        mode = FindLightMode(value);
        if (mode < 0)
        {
            ErrorString(std::string("Invalid lightMode: ") + value);
            mode = kLightModeAlways;
            valid = false;
        }
    }
    uint32_t options = 0;
    if (const char* value = FindTagValue(tags, "REQUIREOPTIONS"))
        if (UpperCase(value).find("SOFTVEGETATION") != std::string::npos)
            options |= kPassOptionSoftVegetation;
    // The mode sits in the upper 16 bits and the options in the lower: mode 4 without options is
    // stored as 0x40000, and shifting right by 16 gives 4 back.
    m_LightModeAndOptions = ((uint32_t)mode << 16) | options;
    // An invalid mode is logged at every reading, so it is not kept.
    m_ReadKnown = valid;
    if (valid)
    {
        m_ReadTags = tags;
        m_ReadTagTable = GetTagTableGeneration();
        m_ReadLighting = state.lighting;
    }
    return mode;
}

bool Pass::IsSupported(const PropertySheet* sheet)
{
    // Grabbing needs render textures of any size (the screen's).
    if (kind == kPassGrab)
        return gGraphicsCaps.hasRenderToTexture && gGraphicsCaps.npot > 0;
    if (state.unsupported || !state.IsSupported(gGraphicsCaps))
        return false;
    // An empty slot is fine; only a program that is present and unusable rejects the pass.
    for (int slot = 0; slot < kShaderStateProgramSlots; ++slot)
        if (Program* program = state.GetProgram(slot); program != nullptr && !program->IsUsable())
            return false;
    // Combiners from an earlier call are kept, so asking again creates no second set.
    if (combiners != nullptr)
        return true;
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return false;
    bool vertexColorOrLighting = state.lighting || state.GetProgram(kVertexProgramSlot) != nullptr ||
                                 channels.GetSourceForTarget(kTargetColor) != -1 || state.colorMaterial != 0;
    // A null result means that the device can't build these stages, and the pass then counts as
    // unsupported.
    combiners = device->CreateTextureCombiners((int)stages.size(), stages.data(), sheet, vertexColorOrLighting,
        state.separateSpecular);
    return combiners != nullptr;
}

// Texture coordinates for one stage by how its property generates them.
void Pass::BindTexGenChannel(const PropertySheet* sheet, int property, int target)
{
    // Object-generated coordinates bind nothing here. Sphere and cube modes need the normal, and
    // the rest read the texture coordinate channel into the given target.
    int texGen = PropertySheet::GetTexGen(sheet, property);
    if (texGen == kTexGenObject)
        return;
    if (texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal)
        channels.Bind(kChannelNormal, kTargetNormal);
    else
        channels.Bind(kChannelTexCoord, target);
}

namespace
{
GrabPassFunction g_GrabPassFunction = nullptr;
}

void SetGrabPassFunction(GrabPassFunction function) { g_GrabPassFunction = function; }

const ChannelAssigns* Pass::ApplyPass(const PropertySheet* sheet)
{
    GfxDevice* device = GetGfxDevicePtr();
    // The grab runs before the kind test, since a grab pass then leaves with null and no state
    // applied.
    if (kind == kPassGrab && g_GrabPassFunction != nullptr)
        g_GrabPassFunction(*this);
    if (kind != kPassNormal || device == nullptr)
        return nullptr;
    // State goes first, because whether a shader is active afterwards decides if the combiners are
    // needed.
    const ChannelAssigns* programChannels = state.Apply(sheet);
    if (!device->IsShaderActive())
        device->SetTextureCombiners(combiners, sheet);
    return programChannels != nullptr ? programChannels : &channels;
}

// An explicit channel set is only adjusted, while an empty one is derived from lighting, colour
// material and textures. The pass's channels are changed in place, so the property sheet must be
// known by now.
uint32_t Pass::GetChannelMask(const PropertySheet* sheet)
{
    if (!channels.IsEmpty())
    {
        if (state.GetProgram(kVertexProgramSlot) == nullptr)
        {
            // A binding to target 4 stands for all stages and is spread out: source 3 with two
            // stages that generate no coordinates becomes targets 5 and 6.
            int source = channels.GetSourceForTarget(kTargetTexCoordAll);
            if (source != -1)
                for (size_t i = 0; i < stages.size(); ++i)
                {
                    const TexEnv* env = PropertySheet::FindTexEnvAnywhere(sheet, stages[i].textureProperty);
                    if (env != nullptr && env->texGenMode == kTexGenNone)
                        channels.Bind(source, kTargetTexCoord0 + (int)i);
                }
        }
        // Runs after the spreading above, which still has to read this binding.
        channels.Unbind(kTargetTexCoordAll);
        // Without a vertex program the position is needed even if the shader text bound only other
        // channels.
        if (state.GetProgram(kVertexProgramSlot) == nullptr)
            channels.Bind(kChannelVertex, kTargetVertex);
    }
    else
    {
        channels.Bind(kChannelVertex, kTargetVertex);
        if (state.lighting)
            channels.Bind(kChannelNormal, kTargetNormal);
        if (state.colorMaterial != 0)
            channels.Bind(kChannelColor, kTargetColor);
        for (size_t i = 0; i < stages.size(); ++i)
            BindTexGenChannel(sheet, stages[i].textureProperty, kTargetTexCoord0 + (int)i);
        if (state.GetProgram(kFragmentProgramSlot) != nullptr && state.GetProgram(kVertexProgramSlot) == nullptr)
        {
            // With a fragment program alone, its texture parameters stand in for stages: the one
            // at index t gets target 5 + t. All sub-programs are visited, so the set covers
            // whichever one is used.
            Program& fragment = *state.GetProgram(kFragmentProgramSlot);
            for (int v = 0; v < fragment.GetSubProgramCount(); ++v)
            {
                const GpuProgramParameters::TextureParameterList& textures =
                    fragment.GetSubProgram(v).GetParams(0).GetTextureParams();
                for (size_t t = 0; t < textures.size(); ++t)
                    BindTexGenChannel(sheet, textures[t].m_Name, kTargetTexCoord0 + (int)t);
            }
        }
    }
    return programChannels | channels.GetSourceMap();
}
} // namespace Tintscape
