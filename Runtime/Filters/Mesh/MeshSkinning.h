#pragma once
// CPU skinning of one job: a fixed-layout kernel when the vertex layout fits
// one, else the general routine for every layout the skinning preparation
// makes. Also the smooth-normal computation that meshes use.
#include <cstddef>
#include <cstdint>

#include "Runtime/Numerics/Matrix4x4.h"
#include "Runtime/Numerics/Vector3.h"

#include "Runtime/GfxDevice/SkinMeshJob.h"

// True when a kernel took the job (or it needs no work); false leaves it to SkinMeshGeneric.
bool SkinMeshOptimized(SkinMeshJob& job);
void SkinMeshGeneric(SkinMeshJob& job);

#define ORVEX_DECLARE_SKIN_GENERIC(NAME) void NAME(SkinMeshJob& job);
ORVEX_DECLARE_SKIN_GENERIC(SkinGenericP1) ORVEX_DECLARE_SKIN_GENERIC(SkinGenericP2)
ORVEX_DECLARE_SKIN_GENERIC(SkinGenericP4) ORVEX_DECLARE_SKIN_GENERIC(SkinGenericPN1)
ORVEX_DECLARE_SKIN_GENERIC(SkinGenericPN2) ORVEX_DECLARE_SKIN_GENERIC(SkinGenericPN4)
ORVEX_DECLARE_SKIN_GENERIC(SkinGenericPNT1) ORVEX_DECLARE_SKIN_GENERIC(SkinGenericPNT2)
ORVEX_DECLARE_SKIN_GENERIC(SkinGenericPNT4)
#undef ORVEX_DECLARE_SKIN_GENERIC

inline Vector3f TransformPoint3x4(const float* m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                    m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]);
}
inline Vector3f TransformDirection3x3(const float* m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                    m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

// 1 / sqrt(x), and 0 for 0.
float InvSqrtSafe(float x);

// Unit (or zero) area-weighted vertex normals of a triangle list (three 32-bit indices each).
void CalculateSmoothNormals(const Vector3f* positions, size_t positionStride, const uint32_t* triangles,
                            uint32_t vertexCount, uint32_t triangleCount, Vector3f* normals, size_t normalStride);
