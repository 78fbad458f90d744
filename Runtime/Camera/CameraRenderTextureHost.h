#pragma once
// What render textures and grab passes read of the render loop: the current
// camera's rectangles, projection and HDR state, and the window rectangle for
// the back buffer's viewport. The camera class installs it when initialised.

void InstallCameraRenderTextureHost();
void UninstallCameraRenderTextureHost();
