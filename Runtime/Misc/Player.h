#pragma once
// The player's state machine of pause and quit, its clean-up, and the main
// thread's side of level loading.

#include <string>
#include <vector>

#include "Runtime/Misc/PlayerLoop.h"

class Object;

enum PlayerPause
{
    kPlayerRunning = 0,
    kPlayerPausing = 1,
    kPlayerPaused = 2,
};

int GetPlayerPause();
void SetPlayerPause(int pause);
bool GetRunInBackground();
void SetRunInBackground(bool run);

// False when a script cancelled an unforced quit.
bool RequestPlayerQuit(bool forceQuit);
bool ShutdownPlayer(bool engineCleanup, bool forceQuit);

// Clean-up steps that sit in other subsystems (the background loader, the
// engine and managed runtime, touch input); installed by whoever owns them.
struct PlayerShutdownHooks
{
    void (*stopPreloadManager)() = nullptr;
    void (*deletePreloadManager)() = nullptr;
    void (*shutdownEngine)() = nullptr;
    void (*shutdownManagedRuntime)() = nullptr;
    void (*shutdownInput)() = nullptr;
    void (*deletePersistentManager)() = nullptr;
};
void SetPlayerShutdownHooks(const PlayerShutdownHooks& hooks);

// Back to the state of a fresh process (pause, levels, loop flags).
void ResetPlayerState();
