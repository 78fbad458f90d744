#pragma once
// One draw's worth of device state, shared by reference between the
// sub-shaders that hold it (fallback copies and UsePass).
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "External/tintscape/Library/ShaderState.h"
#include "External/tintscape/Library/TexStage.h"

namespace Tintscape
{
class PropertySheet;
class Program;

enum LightMode
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrePassBase,
    kLightModePrePassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeCount
};

enum PassKind { kPassNormal = 0, kPassGrab = 2 };
enum { kPassOptionSoftVegetation = 1 };

// The fog mode that passes without their own fog take (the scene's render
// settings publish it); 0 until something installs it.
typedef int (*GlobalFogModeFunction)();
void SetGlobalFogModeFunction(GlobalFogModeFunction function);
int GetGlobalFogMode();

class Pass;
// Copies the current target into the pass's grab texture; the render-texture
// code installs it (a grab pass does nothing without one).
typedef void (*GrabPassFunction)(const Pass& pass);
void SetGrabPassFunction(GrabPassFunction function);

// The value text of a tag, or null when the map lacks it.
const char* FindTagValue(const std::map<int, int>& tags, const char* tag);

// The light mode of a "LIGHTMODE" value (case-insensitive), -1 when unknown.
int FindLightMode(const std::string& value);

class Pass
{
public:
    explicit Pass(int kind = kPassNormal);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Reads the tags, stores (light mode << 16) | options and returns the light mode.
    int GetLightMode();
    int GetOptions() const { return m_LightModeAndOptions & 0xFFFF; }
    bool IsSupported(const PropertySheet* sheet);
    uint32_t GetChannelMask(const PropertySheet* sheet);
    // Sets the device up for a normal pass and returns the channel assignment
    // the draw uses; a grab pass grabs and returns null.
    const ChannelAssigns* ApplyPass(const PropertySheet* sheet);

    // The vertex (1) and fragment (2) programs, held by the state.
    uint32_t SetProgram(int slot, Program* program) { return state.SetProgram(slot, program); }
    Program* GetProgram(int slot) const { return state.GetProgram(slot); }
    bool HasShadowVariants() const { return state.HasShadowVariants(); }

    ShaderState state;
    ChannelAssigns channels;
    uint32_t programChannels = 0;
    std::string name;
    int kind;
    std::vector<TexStage> stages;
    std::map<int, int> tags;
    int grabTextureName = -1;
    TextureCombinersHandle combiners = nullptr;

private:
    ~Pass();
    void BindTexGenChannel(const PropertySheet* sheet, int property, int target);

    int m_RefCount = 1;
    uint32_t m_LightModeAndOptions = 0;
    // What the last reading without an error read: the same tags, table and lighting give
    // the stored word again. The render loops ask for every pass of every object each frame.
    std::map<int, int> m_ReadTags;
    uint32_t m_ReadTagTable = 0;
    bool m_ReadLighting = false;
    bool m_ReadKnown = false;
};
} // namespace Tintscape
