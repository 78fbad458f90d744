/*
 * Gathers mesh draws that share one ChannelAssigns pointer and issues them together. Add either
 * queues a draw or sends it straight through DrawAlone, and a change of pointer flushes what was
 * queued under the old one. Flush draws a single queued instance through DrawAlone too, and hands
 * two or more to the renderBatch hook. The hooks live in one struct shared by the renderers of the
 * process, so they must be installed before drawing starts.
 */
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
BatchRendererHooks s_Hooks;

void DrawAlone(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns& channels, const Matrix4x4f& xform, int xformType)
{
	GetGfxDevice().SetWorldMatrixAndType(xform.GetPtr(), (unsigned)xformType);
	if (s_Hooks.render)
		s_Hooks.render(renderer, subsetIndex, channels);
}
}

void SetBatchRendererHooks(const BatchRendererHooks& hooks)
{
	s_Hooks = hooks;
}

const BatchRendererHooks& GetBatchRendererHooks()
{
	return s_Hooks;
}

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& xform,
	int xformType)
{
	if (channels != m_ActiveChannels)
	{
		// Flush draws with the old pointer and then nulls m_ActiveChannels, so the new one can be
		// stored only afterwards.
		Flush();
		m_ActiveChannels = channels;
	}
	const GfxDevice& device = GetGfxDevice();
	const bool texGen = device.IsPositionRequiredForTexGenAny() || device.IsNormalRequiredForTexGenAny();
	const bool bindsPosition = channels && (channels->GetTargetMap() & (1u << 1)) != 0;
	const bool mesh = s_Hooks.rendererType && s_Hooks.rendererType(renderer) == kRendererTypeMesh;
	if (!texGen && bindsPosition && mesh)
	{
		m_Batch.push_back(BatchInstance{ xform, renderer, subsetIndex, xformType });
		return;
	}
	if (channels)
		DrawAlone(renderer, subsetIndex, *channels, xform, xformType);
}

void BatchRenderer::Flush()
{
	if (m_Batch.size() == 1 && m_ActiveChannels)
	{
		const BatchInstance& one = m_Batch[0];
		DrawAlone(one.renderer, one.subsetIndex, *m_ActiveChannels, one.xform, one.xformType);
	}
	else if (m_Batch.size() > 1 && m_ActiveChannels && s_Hooks.renderBatch)
		s_Hooks.renderBatch(m_Batch.data(), (int)m_Batch.size(), *m_ActiveChannels);
	m_Batch.clear();
	m_ActiveChannels = nullptr;
}
