#pragma once
// Puts the particle systems' frame update (and the legacy emitters') into the player loop.
void InstallParticlePlayerLoop(bool install);
