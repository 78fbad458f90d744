#pragma once
// Drawing a mesh now with the current pass: one sub-mesh from a given device
// buffer, one sub-mesh from the mesh's own buffer, or the whole mesh at a
// matrix as seen by the current camera.

#include <cstdint>

#include "Runtime/Numerics/Matrix4x4.h"

class ChannelAssigns;
class Mesh;
class VBO;

class DrawUtil
{
public:
    // The sub-mesh index is clamped to the last sub-mesh. channelSet names the
    // shader inputs the buffer lacks; last -1 takes the mesh's channel mask.
    static void DrawMeshSubsetWithVBO(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMesh,
                                      uint32_t channelSet, int last);
    // Nothing when the mesh has no device buffer for the channels.
    static void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMesh);
    // Sub-mesh -1 draws them all; the device's view and world matrices are
    // as they were afterwards.
    static void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh);
};

// The fixed-depth matrix stack of the immediate-mode drawing calls: 16 slots,
// made with depth 1 and the identity on top.
class MatrixStack
{
public:
    enum { kSlots = 16 };
    MatrixStack();

    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kSlots];
    int m_Depth;
};
