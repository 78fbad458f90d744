// In a process of its own: the names a program interns before its first case.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The shader and camera units are part of the program, as in the player.
[[maybe_unused]] Shader* (*volatile s_ShaderUnit)() = &Shader::GetDefault;
[[maybe_unused]] void (*volatile s_CameraUnit)(unsigned, const Rectf&, const ColorRGBAf&, bool, float, int) = &ClearWithSkybox;

// Each list is interned at start-up, before the program's cases, in its order.
void ExpectInternedAtStartUpInOrder(const std::vector<const char*>& names, int firstOfThisCase)
{
    int previous = -1;
    for (const char* name : names)
    {
        const int id = GetPropertyNameID(name);
        EXPECT_LT(id, firstOfThisCase) << name << " is interned before the program's cases";
        EXPECT_GT(id, previous) << name << " comes after the name before it";
        previous = id;
    }
}
}

// The terrain, tree and grass shading's names, then the grab passes' default texture.
TEST(StartupPropertyNamesTest, ShadingNamesAreNumberedAtStartUpInTheirOrder)
{
    const int firstOfThisCase = GetPropertyNameID("_NamedByThisCase");
    ExpectInternedAtStartUpInOrder({ "_Cutoff", "_MainTex", "_maxDistanceSqr", "_CameraPosition", "_WaveAndDistance",
                                     "_WavingTint", "_CameraRight", "_CameraUp", "_Control", "_Wind",
                                     "_TerrainTreeLightDirections0", "_TerrainTreeLightDirections1",
                                     "_TerrainTreeLightDirections2", "_TerrainTreeLightDirections3",
                                     "_TerrainTreeLightColors0", "_TerrainTreeLightColors1", "_TerrainTreeLightColors2",
                                     "_TerrainTreeLightColors3", "_GrabTexture" },
                                   firstOfThisCase);
}

TEST(StartupPropertyNamesTest, CameraNamesAreNumberedAtStartUpInTheirOrder)
{
    const int firstOfThisCase = GetPropertyNameID("_NamedByTheCameraCase");
    ExpectInternedAtStartUpInOrder({ "_CameraDepthTexture", "_CameraDepthNormalsTexture", "_Reflection" }, firstOfThisCase);
}
