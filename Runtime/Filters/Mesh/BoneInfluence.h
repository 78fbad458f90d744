#pragma once
// The per-vertex bone records of a skinned mesh: four weighted bones as stored,
// and the two-bone form the skinning preparation makes.
#include <cstdint>

#include "Runtime/Serialize/SerializationMetaFlags.h"

struct BoneInfluence
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kIndices[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeights[i], kHideInEditorMask);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kIndices[i], kHideInEditorMask);
    }
};
static_assert(sizeof(BoneInfluence) == 32, "bone influences are stored as 32-byte records");

struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
