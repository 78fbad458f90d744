#pragma once
// A vertex or fragment program of a pass, compiled in keyword variants; the
// variant that best matches the current keywords is chosen at draw time.
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "External/tintscape/Library/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace Tintscape
{
class SubProgram
{
public:
    SubProgram();
    ~SubProgram();

    // Four parameter sets (one per device variant) or one shared by all four slots.
    void Init(bool fourSets);
    // Deletes the GPU program and the parameter sets.
    void Release();

    GpuProgramParameters& GetParams(int slot) { return *m_Slots[slot]; }
    const GpuProgramParameters& GetParams(int slot) const { return *m_Slots[slot]; }
    size_t GetParamSetCount() const { return m_ParamSets.size(); }
    ChannelAssigns& GetChannels() { return m_Channels; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    // Takes ownership.
    void SetGpuProgram(GpuProgram* program) { m_GpuProgram = program; }

private:
    std::vector<std::unique_ptr<GpuProgramParameters>> m_ParamSets;
    GpuProgramParameters* m_Slots[4] = {};
    ChannelAssigns m_Channels;
    GpuProgram* m_GpuProgram = nullptr;
};

class Program : public ThreadSharedObject
{
public:
    explicit Program(int capacity);
    ~Program() override;

    // Takes ownership; a variant whose GPU program the device cannot run is dropped.
    void AddSubProgram(SubProgram* subProgram, const ShaderKeywordSet& keywords);
    bool IsUsable() const { return m_VariantsAdded && !m_VariantDropped; }
    // The variant for the keyword set, or null; cached until the set changes.
    SubProgram* GetMatchingSubProgram(const ShaderKeywordSet& keywords);
    SubProgram* GetMatchingSubProgram() { return GetMatchingSubProgram(GetCurrentShaderKeywords()); }
    uint32_t GetChannelMask();
    bool HasShadowVariants() const { return m_HasShadowVariants; }

    int GetSubProgramCount() const { return (int)m_SubPrograms.size(); }
    SubProgram& GetSubProgram(int index) { return *m_SubPrograms[index]; }
    const ShaderKeywordSet& GetKeywords(int index) const { return m_Keywords[index]; }

private:
    void ComputeShadowVariants();

    std::vector<SubProgram*> m_SubPrograms;
    std::vector<ShaderKeywordSet> m_Keywords;
    int m_Capacity;
    ShaderKeywordSet m_CachedKeywords;
    int m_CachedIndex = -1;
    bool m_VariantsAdded = false;
    bool m_VariantDropped = false;
    bool m_HasShadowVariants = false;
};
} // namespace Tintscape
