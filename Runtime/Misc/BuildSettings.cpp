/*
 * Holds the build's level list and translates between level names, indices and data file names.
 * Transfer reads the stored fields, and AwakeFromLoad then derives levelFileNames and the numeric
 * version from them, so both are current only after it has run.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kBuildSettingsSlot = 11;
const unsigned char kDefaultReservedFlags[8] = { 1, 1, 0, 0, 0, 1, 1, 1 };

std::string LevelNameOfPath(const std::string& pathName)
{
    return DeletePathNameExtension(GetLastPathNameComponent(pathName));
}
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , enableDynamicBatching(true)
    , isDebugBuild(true)
    , m_Version("1.6.0")
    , m_IntVersion((int)GetNumericVersion("1.6.0"))
{
    for (int i = 0; i < 8; i++)
        m_ReservedFlags[i] = kDefaultReservedFlags[i];
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(levels);
    static const char* const kReservedFlagNames[8] = { "m_Reserved0", "m_Reserved1", "m_Reserved2", "m_Reserved3",
        "m_Reserved4", "m_Reserved5", "m_Reserved6", "m_Reserved7" };
    // The order of the transfers here is the stored layout, so a field moved or dropped would
    // shift what follows it in binary data.
    for (int i = 0; i < 8; i++)
        transfer.Transfer(m_ReservedFlags[i], kReservedFlagNames[i]);
    TRANSFER(enableDynamicBatching);
    TRANSFER(isDebugBuild);
    transfer.Align();
    TRANSFER(m_Version);
    transfer.Align();
    transfer.Transfer(m_ReservedString, "m_ReservedString");
    transfer.Align();
    TRANSFER(runtimeClassHashes);
}

void BuildSettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    levelFileNames = levels;
    if (levels.empty())
    {
        // Level 0 always exists and lives in the main data file.
        levelFileNames.assign(1, "mainData");
        // One empty path keeps levels as long as levelFileNames, so the level count is 1.
        levels.assign(1, std::string());
    }
    else
    {
        levelFileNames[0] = "mainData";
        // File numbers lag one behind the index because level 0 has its own file: three levels
        // give mainData, level0 and level1.
        for (size_t i = 1; i < levelFileNames.size(); i++)
            levelFileNames[i] = Format("level%d", (int)i - 1);
    }
    // The number is not stored, so it must be derived again from the version string just loaded.
    m_IntVersion = (int)GetNumericVersion(m_Version);
}

int BuildSettings::GetLevelIndexByName(const std::string& name) const
{
    for (size_t i = 0; i < levels.size(); i++)
    {
        // Case is ignored and the first match wins, so of two levels with one name in different
        // folders the lower index is returned.
        if (StrICmp(LevelNameOfPath(levels[i]), name) == 0)
            return (int)i;
    }
    return -1;
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= (int)levels.size())
        return std::string();
    return LevelNameOfPath(levels[index]);
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    if (index < 0 || index >= (int)levelFileNames.size())
        return std::string();
    return levelFileNames[index];
}

BuildSettings& GetBuildSettings()
{
    return *static_cast<BuildSettings*>(GetManagerByIndex(kBuildSettingsSlot));
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrByIndex(kBuildSettingsSlot));
}

IMPLEMENT_CLASS(BuildSettings)
IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)
