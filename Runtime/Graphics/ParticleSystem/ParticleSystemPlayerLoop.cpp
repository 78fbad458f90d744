/*
 * Connects the player loop's particle services to the static updates of both particle systems and
 * the legacy reseed, through one static object that is installed, or replaced by null to take it
 * out.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemPlayerLoop.h"

#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
class ParticlePlayerLoop : public ParticleServices
{
public:
    void UpdateAllParticleSystems() override { ParticleSystem::UpdateAll(); }
    void UpdateAllParticleEmitters() override { ParticleEmitter::UpdateAll(); }
    void ReseedParticleGenerators() override { ResetLegacyParticleRandomGenerators(); }
};

ParticlePlayerLoop s_PlayerLoop;
}

void InstallParticlePlayerLoop(bool install)
{
    InstallPlayerLoopService<ParticleServices>(install ? &s_PlayerLoop : nullptr);
}
