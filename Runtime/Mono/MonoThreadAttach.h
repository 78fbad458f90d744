#pragma once
// Lets threads that the engine did not start run managed code. At most four such
// threads are attached at once; attach and detach calls nest.

#include "Runtime/Mono/MonoIncludes.h"

void* AttachCurrentThreadToMono(MonoDomain* domain);
bool DetachCurrentThreadFromMono();

// The engine's waits (sleeps, semaphore waits, contended locks) on a thread that
// the runtime knows become regions in which the collector need not wait for the
// thread. Installed by the runtime's start, removed before its clean-up.
void InstallCollectorSafeWaits();
void RemoveCollectorSafeWaits();
