#pragma once
// The player loop's shader part: starting the shader library, the default
// shader, the grab textures' clean-up and freeing the shared default data.

void InstallShaderPlayerLoopServices();
