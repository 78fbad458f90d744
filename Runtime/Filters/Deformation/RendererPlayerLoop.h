#pragma once
// Installs the renderers' part of the player loop: the identity transform, the
// pending renderers and the skinning pass.
void InstallRendererPlayerLoopService();
