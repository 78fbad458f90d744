// The engine classes the game's suite uses beyond the shared host's: audio for the sound
// player, the camera for the screen fitter, meshes for the fader's loading movie.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"

void RegisterGameSuiteClasses()
{
    RegisterClass<AudioManager>();
    RegisterClass<AudioClip>();
    RegisterClass<AudioBehaviour>();
    RegisterClassWithCallbacks<AudioListener>();
    RegisterClassWithCallbacks<AudioSource>();
    RegisterClassWithCallbacks<Camera>();
    RegisterClass<Mesh>();
    RegisterClassWithCallbacks<Renderer>();
    RegisterClassWithCallbacks<MeshRenderer>();
    RegisterClassWithCallbacks<MeshFilter>();
}
