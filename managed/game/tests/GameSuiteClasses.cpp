// The engine classes the game's suite uses beyond the shared host's: audio for the sound
// player, the camera for the screen fitter.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"

void RegisterGameSuiteClasses()
{
    RegisterClass<AudioManager>();
    RegisterClass<AudioClip>();
    RegisterClass<AudioBehaviour>();
    RegisterClassWithCallbacks<AudioListener>();
    RegisterClassWithCallbacks<AudioSource>();
    RegisterClassWithCallbacks<Camera>();
}
