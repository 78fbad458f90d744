// Bindings of OrvexEngine.ParticleSystem.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

namespace
{
void ParticleSystem_Internal_Play(MonoObject* self)
{
    // Raises when the wrapper has no particle system, as does the setter below; neither ignores
    // the call silently.
    ManagedWrapperToObjectOrRaise<ParticleSystem>(self).Play(true);
}

void ParticleSystem_set_enableEmission(MonoObject* self, MonoBoolean value)
{
    ManagedWrapperToObjectOrRaise<ParticleSystem>(self).SetEnableEmission(value != 0);
}
}

// The bindings are local to their namespace, so they become callable from managed code through
// these two registrations.
void RegisterOrvexEngineParticleSystemBindings()
{
    RegisterBindingFunction("OrvexEngine.ParticleSystem::Internal_Play", ParticleSystem_Internal_Play);
    RegisterBindingFunction("OrvexEngine.ParticleSystem::set_enableEmission", ParticleSystem_set_enableEmission);
}
