#pragma once
// The application's well-known folders, as the scripting API exposes them.
// Each lies under a folder the host launcher gives; an empty text means the
// platform gave no such folder (never a path relative to the working directory).

#include <string>

// <bundle>/Data
std::string GetDataFolder();
// <bundle>/Data/Raw
std::string GetStreamingAssetsFolder();
// The Caches folder, created with its parents when missing.
std::string GetTemporaryCacheFolder();
// The Documents folder, created with its parents when missing.
std::string GetPersistentDataFolder();
