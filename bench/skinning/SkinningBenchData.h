/*
 * Builds one set of skinning inputs in memory and lets different routines run over it, so that
 * their times can be compared. The Data constructor fills the buffers from a fixed seed, Job()
 * describes them to the engine through raw pointers, and PlainLoop() works on the same buffers
 * directly. Both routes write to the same output buffer, so each run overwrites the one before. A
 * job is valid only while its Data lives and its vectors are not resized. Seconds() times one call
 * of whatever it is given.
 */
#pragma once
// The skinning benchmarks' data: 16384 vertices (position, normal, one UV set,
// or both UV sets and tangents), 32 random bone matrices, influence records of
// 2 or 4 bones, the job that skins them, and a plain loop of the same arithmetic.
// Every buffer starts on a 64-byte boundary, as the engine's vertex blocks (32)
// and bone matrices (64) do: a vertex then never straddles a cache line it would
// not straddle in the engine, and the copy's source and destination are aligned alike.
#include <chrono>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"

namespace skinning_bench
{
constexpr int kVertices = 16384;
constexpr int kBones = 32;

// A stateless allocator: the converting constructor lets a container rebind it to another element
// type, and since all instances compare equal, memory from one may be released through another.
template<class T>
struct Aligned64
{
    typedef T value_type;
    Aligned64() = default;
    template<class U>
    Aligned64(const Aligned64<U>&)
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    // Memory from the aligned operator new must go back through the aligned operator delete with
    // the same alignment.
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    template<class U>
    bool operator==(const Aligned64<U>&) const
    {
        return true;
    }
};
template<class T>
using AlignedVector = std::vector<T, Aligned64<T>>;

struct Data
{
    int bones, stride, copied;
    bool tangents;
    AlignedVector<float> in, out;
    AlignedVector<uint8_t> influences;
    AlignedVector<Matrix4x4f> matrices;

    Data(int bonesPerVertex, bool withTangents)
        : bones(bonesPerVertex), copied(withTangents ? 16 : 8), tangents(withTangents)
    {
        // Sizes are in bytes: 24 for position and normal, then the copied UV bytes, then 16 for a
        // tangent. That gives 24 + 8 = 32 without tangents and 24 + 16 + 16 = 56 with them.
        stride = 24 + copied + (withTangents ? 16 : 0);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> value(-1, 1);
        in.resize(size_t(kVertices) * stride / 4);
        out.resize(in.size());
        for (float& f : in)
            f = value(random);
        matrices.resize(kBones);
        for (Matrix4x4f& m : matrices)
            for (float& f : m.m_Data)
                f = value(random);
        const size_t record = bones == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence);
        influences.resize(record * kVertices);
        for (int v = 0; v < kVertices; ++v)
        {
            BoneInfluence b;
            // The weights sum to 1 and the remainder keeps each index within 0 to 31, inside
            // matrices. One vertex may name the same bone twice.
            for (int k = 0; k < 4; ++k)
                b.weight[k] = 0.25F, b.boneIndex[k] = int32_t(random() % kBones);
            if (bones == 2)
            {
                BoneInfluence2 two = {{0.5F, 0.5F}, {b.boneIndex[0], b.boneIndex[1]}};
                std::memcpy(&influences[v * record], &two, record);
            }
            else
                std::memcpy(&influences[v * record], &b, record);
        }
    }

    SkinMeshJob Job()
    {
        SkinMeshJob job = {};
        job.bonesPerVertex = bones;
        job.influences = influences.data();
        job.boneCount = kBones;
        job.inVertices = in.data();
        job.outVertices = out.data();
        job.inStride = job.outStride = stride;
        job.normalOffset = 12;
        job.copyOffset = 24;
        job.copySize = copied;
        // The tangent follows the UV bytes, at 24 + 16 = 40. Without tangents this equals the
        // stride, past the vertex's end, so it means something only when hasTangents is set.
        job.tangentOffset = 24 + copied;
        job.hasNormals = true;
        job.hasTangents = tangents;
        job.vertexCount = kVertices;
        job.boneMatrices = matrices.data();
        return job;
    }

    // The same arithmetic as one plain loop: blend rows 0 to 2, transform, copy.
    void PlainLoop()
    {
        const int words = stride / 4;
        const float* src = in.data();
        float* dst = out.data();
        for (int v = 0; v < kVertices; ++v, src += words, dst += words)
        {
            // Holds the blended matrix as four columns of three rows, while the source columns are
            // four floats apart: column 3, row 1 goes from m_Data[13] to s[10]. It has to start at
            // zero for each vertex because the loops below add to it.
            float s[12] = {};
            if (bones == 2)
            {
                const BoneInfluence2& r = reinterpret_cast<const BoneInfluence2*>(influences.data())[v];
                for (int k = 0; k < 2; ++k)
                    for (int c = 0; c < 4; ++c)
                        for (int row = 0; row < 3; ++row)
                            s[c * 3 + row] += r.weight[k] * matrices[r.boneIndex[k]].m_Data[c * 4 + row];
            }
            else
            {
                const BoneInfluence& r = reinterpret_cast<const BoneInfluence*>(influences.data())[v];
                for (int k = 0; k < 4; ++k)
                    for (int c = 0; c < 4; ++c)
                        for (int row = 0; row < 3; ++row)
                            s[c * 3 + row] += r.weight[k] * matrices[r.boneIndex[k]].m_Data[c * 4 + row];
            }
            for (int row = 0; row < 3; ++row)
            {
                // The position takes the translation in s[9] to s[11]; the normal is a direction
                // and leaves it out. Neither result is normalised.
                dst[row] = s[row] * src[0] + s[3 + row] * src[1] + s[6 + row] * src[2] + s[9 + row];
                dst[3 + row] = s[row] * src[3] + s[3 + row] * src[4] + s[6 + row] * src[5];
            }
            std::memcpy(dst + 6, src + 6, copied);
            if (tangents)
            {
                // Offsets here count floats, so 6 + 16 / 4 = 10 matches byte 40 of the vertex.
                const float* t = src + 6 + copied / 4;
                float* o = dst + 6 + copied / 4;
                for (int row = 0; row < 3; ++row)
                    o[row] = s[row] * t[0] + s[3 + row] * t[1] + s[6 + row] * t[2];
                // The fourth tangent component is passed through unchanged, as the matrix applies
                // only to the first three.
                o[3] = t[3];
            }
        }
    }
};

template<class F>
double Seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace skinning_bench
