/*
 * Keeps a table from shader input to vertex channel, with bit masks of the bound ends and a flag
 * telling whether the bindings are all natural pairs. Bind narrows that flag one pair at a time,
 * while Unbind has to work it out again from the pairs left.
 */
#include "External/tintscape/Library/ChannelAssigns.h"

#include <cstring>

namespace
{
// The input each of the six channels feeds without an explicit binding.
const int kNaturalTarget[] = {1, 3, 2, 5, 6, 7};

// Channel 1 feeds target 3, so (1, 3) is natural and (1, 2) is not; the range test guards the
// array read.
bool IsNaturalPair(int source, int target)
{
    return source >= 0 && source < 6 && kNaturalTarget[source] == target;
}

// Out-of-range numbers give no bit, because shifting a 32-bit value by 32 or more is undefined.
uint32_t Bit(int n) { return n >= 0 && n < 32 ? 1u << n : 0u; }
} // namespace

ChannelAssigns::ChannelAssigns() : m_TargetMask(0), m_SourceMask(0), m_Direct(true)
{
    // memset fills bytes, which suits this table of one-byte entries.
    std::memset(m_SourceForTarget, kChannelUnbound, sizeof(m_SourceForTarget));
}

void ChannelAssigns::Bind(int source, int target)
{
    if (target < 0 || target >= kChannelTargetCount)
        return;
    m_SourceForTarget[target] = (uint8_t)source;
    m_TargetMask |= Bit(target);
    m_SourceMask |= Bit(source);
    m_Direct = m_Direct && IsNaturalPair(source, target);
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kChannelTargetCount)
        return;
    m_TargetMask &= ~Bit(target);
    m_SourceForTarget[target] = kChannelUnbound;
    // Removing the one unnatural pair can make the set direct again.
    m_Direct = true;
    for (int t = 0; t < kChannelTargetCount; ++t)
        if (m_TargetMask & Bit(t))
            m_Direct = m_Direct && IsNaturalPair(m_SourceForTarget[t], t);
}

int ChannelAssigns::GetSourceForTarget(int target) const
{
    if (target < 0 || target >= kChannelTargetCount || m_SourceForTarget[target] == kChannelUnbound)
        return -1;
    return m_SourceForTarget[target];
}
