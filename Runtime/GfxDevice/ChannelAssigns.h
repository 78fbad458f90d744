#pragma once
// Which vertex channel feeds each shader input slot of a program: filled
// while a program binds its attributes, read by the draw paths.
#include "Runtime/GfxDevice/VBO.h"
#include <cstdint>

class ChannelAssigns
{
public:
	enum { kInputCount = 16 };

	ChannelAssigns() { Clear(); }
	void Clear()
	{
		m_TargetMask = 0;
		m_SourceMask = 0;
		for (int& source : m_Sources)
			source = kShaderChannelNone;
	}
	void Bind(int source, int target)
	{
		m_Sources[target] = source;
		m_TargetMask |= 1u << target;
		m_SourceMask |= 1u << source;
	}
	int GetSourceForTarget(int target) const { return m_Sources[target]; }
	uint32_t GetTargetMap() const { return m_TargetMask; }
	uint32_t GetSourceMap() const { return m_SourceMask; }

private:
	int m_Sources[kInputCount];
	uint32_t m_TargetMask;
	uint32_t m_SourceMask;
};
