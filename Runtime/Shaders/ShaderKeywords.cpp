/*
 * Numbers shader keywords by name and keeps sets of those numbers as bits in two words. The table
 * is built on first use with the built-in names first, and an unknown name gets the next free
 * number when it is asked for. The table and the current set are shared by the whole process.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>

namespace
{
// Their order fixes their indexes: light types, shadow kinds, lightmap modes.
const char* const kBuiltinKeywords[] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE",
    "SHADOWS_OFF", "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF", "LIGHTMAP_ON",
    "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",
    "HDR_LIGHT_PREPASS_ON",
};

typedef std::map<std::string, int> KeywordMap;
KeywordMap* g_Keywords = nullptr;
ShaderKeywordSet g_CurrentKeywords;

int AddKeyword(const std::string& name)
{
    KeywordMap::iterator it = g_Keywords->find(name);
    if (it != g_Keywords->end())
        return it->second;
    int count = (int)g_Keywords->size();
    // A full table yields an index that Enable and Disable ignore and IsEnabled reports as off.
    if (count >= kMaxShaderKeywords)
        return kMaxShaderKeywords;
    g_Keywords->insert(std::make_pair(name, count));
    return count;
}
} // namespace

void InitShaderKeywords()
{
    // Starting from an empty table puts "SPOT" at 0 and "HDR_LIGHT_PREPASS_ON" at 18, so the first
    // added keyword gets 19.
    CleanupShaderKeywords();
    g_Keywords = new KeywordMap();
    for (const char* name : kBuiltinKeywords)
        AddKeyword(name);
}

void CleanupShaderKeywords()
{
    delete g_Keywords;
    g_Keywords = nullptr;
}

int GetShaderKeywordIndex(const std::string& name)
{
    if (g_Keywords == nullptr)
        InitShaderKeywords();
    return AddKeyword(name);
}

void ShaderKeywordSet::Enable(int index)
{
    if (index < 0 || index >= kMaxShaderKeywords)
        return;
    // Index 37 becomes bit 5 of m_High; shifting a 32-bit value by 37 would be undefined.
    if (index < 32)
        m_Low |= 1u << index;
    else
        m_High |= 1u << (index - 32);
}

void ShaderKeywordSet::Disable(int index)
{
    if (index < 0 || index >= kMaxShaderKeywords)
        return;
    if (index < 32)
        m_Low &= ~(1u << index);
    else
        m_High &= ~(1u << (index - 32));
}

bool ShaderKeywordSet::IsEnabled(int index) const
{
    if (index < 0 || index >= kMaxShaderKeywords)
        return false;
    return index < 32 ? (m_Low >> index) & 1 : (m_High >> (index - 32)) & 1;
}

ShaderKeywordSet& GetCurrentShaderKeywords()
{
    return g_CurrentKeywords;
}
