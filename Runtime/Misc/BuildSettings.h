#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"

// Which levels the build holds and in which serialized file each lives.
class BuildSettings : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(BuildSettings)

    BuildSettings(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(int awakeMode) override;

    int GetLevelIndexByName(const std::string& name) const;
    std::string GetLevelName(int index) const;
    std::string GetLevelPathName(int index) const;
    int GetLevelCount() const { return (int)levels.size(); }
    int GetIntVersion() const { return m_IntVersion; }

    std::vector<std::string> levels;
    std::vector<std::string> levelFileNames;
    std::map<int, unsigned int> runtimeClassHashes;
    bool enableDynamicBatching;
    bool isDebugBuild;
    std::string m_Version;

private:
    // Kept only so that the stored form reads and writes unchanged.
    unsigned char m_ReservedFlags[8];
    std::string m_ReservedString;
    int m_IntVersion;
};

BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();
