// In a process of its own: the names a program interns before its first case.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"

TEST(StartupPropertyNamesTest, TerrainNamesAreNumberedAtStartUpInTheirOrder)
{
    // The shader unit is part of the program, as in the player.
    static Shader* (*volatile shaderUnit)() = &Shader::GetDefault;
    (void)shaderUnit;
    const int firstOfThisCase = GetPropertyNameID("_NamedByThisCase");
    const char* const names[] = {
        "_Cutoff", "_MainTex", "_maxDistanceSqr", "_CameraPosition", "_WaveAndDistance", "_WavingTint",
        "_CameraRight", "_CameraUp", "_Control", "_Wind", "_TerrainTreeLightDirections0",
        "_TerrainTreeLightDirections1", "_TerrainTreeLightDirections2", "_TerrainTreeLightDirections3",
        "_TerrainTreeLightColors0", "_TerrainTreeLightColors1", "_TerrainTreeLightColors2", "_TerrainTreeLightColors3",
    };
    int previous = -1;
    for (const char* name : names)
    {
        const int id = GetPropertyNameID(name);
        EXPECT_LT(id, firstOfThisCase) << name << " is interned before the program's cases";
        EXPECT_GT(id, previous) << name << " comes after the name before it";
        previous = id;
    }
}
