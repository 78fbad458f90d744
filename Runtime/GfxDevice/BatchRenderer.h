#pragma once
// Collects consecutive draws of one pass and hands runs of them to the mesh
// renderer's batch drawing. The renderers live above the device: they install
// the three operations the batcher needs through SetBatchRendererHooks.
#include "Runtime/Numerics/Matrix4x4.h"
#include <vector>

class BaseRenderer;
class ChannelAssigns;

struct BatchInstance
{
	Matrix4x4f xform;
	BaseRenderer* renderer;
	int subsetIndex;
	int xformType;
};

struct BatchRendererHooks
{
	// The renderer's type (1 is a mesh renderer).
	int (*rendererType)(BaseRenderer* renderer) = nullptr;
	// Draws one sub-mesh of the renderer (the world matrix is already set).
	void (*render)(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns& channels) = nullptr;
	// Draws a run of two or more instances (MeshRenderer::RenderBatch).
	void (*renderBatch)(const BatchInstance* instances, int count, const ChannelAssigns& channels) = nullptr;
};
void SetBatchRendererHooks(const BatchRendererHooks& hooks);
const BatchRendererHooks& GetBatchRendererHooks();

enum { kRendererTypeMesh = 1 };

class BatchRenderer
{
public:
	BatchRenderer() { m_Batch.reserve(128); }
	~BatchRenderer() { Flush(); }

	void Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& xform, int xformType);
	void Flush();

	const std::vector<BatchInstance>& GetPending() const { return m_Batch; }

private:
	std::vector<BatchInstance> m_Batch;
	const ChannelAssigns* m_ActiveChannels = nullptr;
};
