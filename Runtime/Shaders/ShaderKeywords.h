#pragma once
// Shader keywords: names numbered once, sets of them as one 64-bit mask.

#include <cstdint>
#include <string>

enum { kMaxShaderKeywords = 64 };

// The index of a keyword name (case-sensitive). A new name gets the next free
// index; once 64 names exist a new one is not added and the answer is 64.
int GetShaderKeywordIndex(const std::string& name);
// Creates the table with the built-in names at their fixed indexes.
void InitShaderKeywords();
// Frees the table; the next lookup creates it again.
void CleanupShaderKeywords();

// Enabled keywords: bit i of the 64-bit mask is keyword index i.
class ShaderKeywordSet
{
public:
    ShaderKeywordSet() : m_Low(0), m_High(0) {}
    ShaderKeywordSet(uint32_t low, uint32_t high) : m_Low(low), m_High(high) {}

    // Indexes outside 0..63 (the over-limit answer 64) change nothing.
    void Enable(int index);
    void Disable(int index);
    bool IsEnabled(int index) const;
    void Reset() { m_Low = m_High = 0; }

    uint64_t GetMask() const { return ((uint64_t)m_High << 32) | m_Low; }
    uint32_t GetLow() const { return m_Low; }
    uint32_t GetHigh() const { return m_High; }
    // Keywords enabled in both sets.
    ShaderKeywordSet Intersect(const ShaderKeywordSet& other) const
    {
        return ShaderKeywordSet(m_Low & other.m_Low, m_High & other.m_High);
    }
    bool IsEmpty() const { return (m_Low | m_High) == 0; }

    bool operator==(const ShaderKeywordSet& o) const { return m_Low == o.m_Low && m_High == o.m_High; }

private:
    uint32_t m_Low;
    uint32_t m_High;
};

// The keywords that cameras, lights and render loops switch before drawing.
ShaderKeywordSet& GetCurrentShaderKeywords();
