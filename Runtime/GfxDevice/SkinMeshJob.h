#pragma once
// One CPU skinning job: bone matrices, influence records and the vertex layout
// of a mesh, its source and its destination. The skinning pass fills it, the
// device queues a copy and runs it with the routine the skinning code installs.
#include <cstdint>

#include "Runtime/Numerics/Matrix4x4.h"

class VertexData;

struct SkinMeshJob
{
    int bonesPerVertex;
    const void* influences;
    int boneCount;
    const void* inVertices;
    void* outVertices;
    int inStride;
    int outStride;
    int copyOffset;
    int copySize;
    int normalOffset;
    int tangentOffset;
    bool hasNormals;
    bool hasTangents;
    int vertexCount;
    const VertexData* vertexData;
    Matrix4x4f* boneMatrices;
    bool flag;

    // boneCount matrices, 64-byte aligned; released with FreeBuffer.
    void AllocateBoneMatrices(int count);
    void FreeBuffer();
    // The kernel when the layout fits one, else the general routine (with the meshes).
    void Run();
};

// The device runs queued jobs through this routine; the mesh code installs SkinMeshJob::Run.
typedef void (*SkinJobRunner)(SkinMeshJob& job);
void SetSkinJobRunner(SkinJobRunner runner);
SkinJobRunner GetSkinJobRunner();
