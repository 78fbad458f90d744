#pragma once
// Which mesh vertex channel (source) feeds which shader input (target).
#include <cstdint>

enum { kChannelTargetCount = 29, kChannelUnbound = 0xFF };

class ChannelAssigns
{
public:
    ChannelAssigns();

    void Bind(int source, int target);
    void Unbind(int target);

    uint32_t GetTargetMask() const { return m_TargetMask; }
    uint32_t GetSourceMask() const { return m_SourceMask; }
    // The channel bound to the target, or -1.
    int GetSourceForTarget(int target) const;
    bool IsDirect() const { return m_Direct; }
    bool IsEmpty() const { return m_TargetMask == 0; }

private:
    uint32_t m_TargetMask;
    uint32_t m_SourceMask;
    uint8_t m_SourceForTarget[kChannelTargetCount];
    bool m_Direct;
};
