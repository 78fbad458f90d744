#include "Runtime/Filters/Mesh/MeshSkinning.h"

#include "Runtime/Filters/Mesh/Mesh.h"

void SetSkinJobLayout(SkinMeshJob& job, uint32_t channels)
{
    int offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (channel == kShaderChannelNormal)
            job.normalOffset = offset;
        if (channel == kShaderChannelTangent)
            job.tangentOffset = offset;
        if (channels & (1u << channel))
            offset += GetVertexChannelSize(channel);
    }
    job.copyOffset = job.normalOffset;
    job.copySize = offset - job.normalOffset;
    job.hasNormals = (channels & kVertexChannelMaskNormal) != 0;
    if (job.hasNormals)
    {
        job.copyOffset += 12;
        job.copySize -= 12;
    }
    job.hasTangents = (channels & kVertexChannelMaskTangent) != 0;
    if (job.hasTangents)
        job.copySize -= 16;
}

void InstallSkinJobRunner()
{
    SetSkinJobRunner([](SkinMeshJob& job) { job.Run(); });
}
