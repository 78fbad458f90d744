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

// Levels.
int GetLoadedLevelIndex();
std::string GetLoadedLevelName();
int GetLevelCount();
bool IsLoadingLevel();
void DontDestroyOnLoad(Object* object);
// For objects that scripts create at run time (materials, audio clips).
void DontDestroyOnLoadIfPlaying(Object* object);
bool IsMarkedDontDestroyOnLoad(const Object& object);
void ClearDontDestroyOnLoadSet(int levelIndex);
bool IsStreamedLevelAvailable(const std::string& levelName);
bool GetLevelFileNames(const std::string& levelName, int levelIndex, std::string& levelPath,
                       std::string& sharedAssetsPath, int& outLevelIndex);
void LoadFirstLevel();

// Main-thread completions of a level operation.
void PlayerLoadLevel(int levelIndex, const std::string& levelPath, const std::vector<int>& levelManagerIDs);
void CompleteAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>& loadedIDs);
void CompleteMainDataLoad(const std::vector<int>& levelManagerIDs);
void DestroyWorld();
// Gives the background loader the completions above.
void InstallPlayerLevelLoadHooks();

// Back to the state of a fresh process (pause, levels, loop flags).
void ResetPlayerState();
