/*
 * Picks, from the keyword variants of one program, the variant that suits a keyword set best.
 * AddSubProgram fills two parallel arrays, so one index serves both a variant and its keywords,
 * and the last match is remembered with the set that gave it. GetChannelMask also scans the
 * keywords for shadow variants, so HasShadowVariants reports false until it has run.
 */
#include "External/tintscape/Library/Program.h"

#include <bit>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace Tintscape
{
namespace
{
int CountKeywords(const ShaderKeywordSet& set)
{
    return std::popcount(set.GetMask());
}

// Keywords both have, less 16 for each keyword the variant needs that is off.
int ScoreVariant(const ShaderKeywordSet& current, const ShaderKeywordSet& variant)
{
    // With A and B on, a variant needing A and B scores 2, one needing only A scores 1, and one
    // needing A and C scores 1 - 16 = -15.
    int shared = CountKeywords(current.Intersect(variant));
    int missing = CountKeywords(variant) - shared;
    return shared - 16 * missing;
}
} // namespace

SubProgram::SubProgram() { Init(false); }

SubProgram::~SubProgram() { Release(); }

void SubProgram::Init(bool fourSets)
{
    m_ParamSets.clear();
    int count = fourSets ? 4 : 1;
    for (int i = 0; i < count; ++i)
        m_ParamSets.push_back(std::make_unique<GpuProgramParameters>());
    // With a single set all four slots point to it, so a write through one slot shows in the
    // others.
    for (int slot = 0; slot < 4; ++slot)
        m_Slots[slot] = m_ParamSets[fourSets ? slot : 0].get();
}

void SubProgram::Release()
{
    delete m_GpuProgram;
    m_GpuProgram = nullptr;
    m_ParamSets.clear();
    for (GpuProgramParameters*& slot : m_Slots)
        slot = nullptr;
}

Program::Program(int capacity) : m_Capacity(capacity)
{
    m_SubPrograms.reserve(capacity > 0 ? capacity : 0);
    m_Keywords.reserve(capacity > 0 ? capacity : 0);
}

Program::~Program()
{
    GfxDevice* device = GetGfxDevicePtr();
    for (SubProgram* subProgram : m_SubPrograms)
    {
        // The device releases what it made and deletes the sub-program.
        if (device != nullptr)
            device->DestroyGpuProgram(subProgram);
        else
            delete subProgram;
    }
}

void Program::AddSubProgram(SubProgram* subProgram, const ShaderKeywordSet& keywords)
{
    // Null is ignored before any flag changes, so it doesn't affect IsUsable.
    if (subProgram == nullptr)
        return;
    m_VariantsAdded = true;
    GpuProgram* gpu = subProgram->GetGpuProgram();
    if (gpu != nullptr && gpu->IsSupported() && (int)m_SubPrograms.size() < m_Capacity)
    {
        m_SubPrograms.push_back(subProgram);
        m_Keywords.push_back(keywords);
        // The new variant may beat the remembered one, so the next lookup must search again.
        m_CachedIndex = -1;
        return;
    }
    // One dropped variant makes IsUsable false for good, even when others were kept.
    m_VariantDropped = true;
    delete subProgram;
}

SubProgram* Program::GetMatchingSubProgram(const ShaderKeywordSet& keywords)
{
    if (m_CachedIndex >= 0 && m_CachedKeywords == keywords)
        return m_SubPrograms[m_CachedIndex];
    int best = -1;
    int bestScore = 0;
    for (int i = 0; i < (int)m_SubPrograms.size(); ++i)
    {
        int score = ScoreVariant(keywords, m_Keywords[i]);
        // Ties go to the variant added first. The first one is taken whatever its score, so null
        // comes back only when there are no variants.
        if (best == -1 || score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    m_CachedKeywords = keywords;
    m_CachedIndex = best;
    return best >= 0 ? m_SubPrograms[best] : nullptr;
}

void Program::ComputeShadowVariants()
{
    ShaderKeywordSet shadows;
    for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE"})
        shadows.Enable(GetShaderKeywordIndex(name));
    m_HasShadowVariants = false;
    for (const ShaderKeywordSet& keywords : m_Keywords)
        m_HasShadowVariants = m_HasShadowVariants || !keywords.Intersect(shadows).IsEmpty();
}

uint32_t Program::GetChannelMask()
{
    ComputeShadowVariants();
    uint32_t mask = 0;
    for (SubProgram* subProgram : m_SubPrograms)
        mask |= subProgram->GetChannels().GetSourceMap();
    return mask;
}
} // namespace Tintscape
