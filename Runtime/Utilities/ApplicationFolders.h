#pragma once
// The application's well-known folders, as the scripting API exposes them.
// Each lies under a folder the host launcher gives; an empty text means the
// platform gave no such folder (never a path relative to the working directory).

#include <string>

// Where the platform says the application lives. The platform layer lies above these utilities
// and installs its answer as the program starts; without one every folder is empty.
class ApplicationFolderSource
{
public:
    virtual ~ApplicationFolderSource() = default;
    // The bundle folder that holds Data.
    virtual std::string GetBundlePathForData() const = 0;
    virtual std::string GetCachesFolder() const = 0;
    virtual std::string GetDocumentsFolder() const = 0;
};
void SetApplicationFolderSource(const ApplicationFolderSource* source);

// <bundle>/Data
std::string GetDataFolder();
// <bundle>/Data/Raw
std::string GetStreamingAssetsFolder();
// The Caches folder, created with its parents when missing.
std::string GetTemporaryCacheFolder();
// The Documents folder, created with its parents when missing.
std::string GetPersistentDataFolder();
