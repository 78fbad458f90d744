#pragma once
// Lets threads that the engine did not start run managed code. At most four such
// threads are attached at once; attach and detach calls nest.

#include "Runtime/Mono/MonoIncludes.h"

void* AttachCurrentThreadToMono(MonoDomain* domain);
bool DetachCurrentThreadFromMono();
