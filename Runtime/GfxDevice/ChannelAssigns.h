#pragma once
// Which mesh vertex channel (source) feeds which shader input (target): the
// passes' bindings and the programs' attribute slots, read by the draw paths.
#include "Runtime/GfxDevice/VBO.h"
#include <cstdint>

class ChannelAssigns
{
public:
	// Inputs 0-28: 1 vertex, 2 colour, 3 normal, 4 every texcoord, 5-12 texcoord0-7, 13-28 attr0-15.
	enum { kInputCount = 29 };

	ChannelAssigns() { Clear(); }
	void Clear()
	{
		m_TargetMask = 0;
		m_SourceMask = 0;
		m_Direct = true;
		for (int& source : m_Sources)
			source = kShaderChannelNone;
	}
	void Bind(int source, int target)
	{
		if (target < 0 || target >= kInputCount)
			return;
		m_Sources[target] = source;
		m_TargetMask |= Bit(target);
		m_SourceMask |= Bit(source);
		m_Direct = m_Direct && IsNaturalPair(source, target);
	}
	// The source bit stays: another target may still read the channel.
	void Unbind(int target)
	{
		if (target < 0 || target >= kInputCount)
			return;
		m_TargetMask &= ~Bit(target);
		m_Sources[target] = kShaderChannelNone;
		m_Direct = true;
		for (int t = 0; t < kInputCount; ++t)
			if (m_TargetMask & Bit(t))
				m_Direct = m_Direct && IsNaturalPair(m_Sources[t], t);
	}
	// The channel bound to the target, or kShaderChannelNone.
	int GetSourceForTarget(int target) const
	{
		return target >= 0 && target < kInputCount ? m_Sources[target] : (int)kShaderChannelNone;
	}
	uint32_t GetTargetMap() const { return m_TargetMask; }
	uint32_t GetSourceMap() const { return m_SourceMask; }
	bool IsDirect() const { return m_Direct; }
	bool IsEmpty() const { return m_TargetMask == 0; }

private:
	static uint32_t Bit(int n) { return n >= 0 && n < 32 ? 1u << n : 0u; }
	// Each of the six channels feeds this input without an explicit binding.
	static bool IsNaturalPair(int source, int target)
	{
		static const int kNaturalTarget[] = { 1, 3, 2, 5, 6, 7 };
		return source >= 0 && source < 6 && kNaturalTarget[source] == target;
	}

	int m_Sources[kInputCount];
	uint32_t m_TargetMask;
	uint32_t m_SourceMask;
	bool m_Direct;
};
