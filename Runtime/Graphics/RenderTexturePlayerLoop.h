#pragma once
// The player loop's render-texture part: the temporary buffer pool's life and
// collection, and releasing every render texture.

void InstallRenderTexturePlayerLoopServices();
