#pragma once
// The player loop's render-texture part: the temporary buffer pool's life and
// collection, releasing every render texture, and grabbing for grab passes.

void InstallRenderTexturePlayerLoopServices();
