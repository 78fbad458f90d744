#pragma once
// Engine start-up in two steps with the graphics device created between
// them, and the engine's shut-down at quit.

#include <string>

// dataFolder is <bundle>/Data, applicationFolder the bundle.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
bool InitializeEngineNoGraphics();
std::string PreloadGlobalManagersNoGraphics(const std::string& mainDataPath);

bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
std::string PlayerLoadGlobalManagers(const std::string& mainDataPath);

void ShutdownEngine();
void DestroyAllObjects();
void DeletePersistentManager();
