#include "Runtime/Misc/BuildSettings.h"

#include <cctype>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kBuildSettingsSlot = 11;
const unsigned char kDefaultReservedFlags[8] = { 1, 1, 0, 0, 0, 1, 1, 1 };

// The last path component without its extension.
std::string LevelNameOfPath(const std::string& pathName)
{
    size_t slash = pathName.rfind('/');
    std::string component = slash == std::string::npos ? pathName : pathName.substr(slash + 1);
    size_t dot = component.rfind('.');
    return dot == std::string::npos ? component : component.substr(0, dot);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
    {
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    }
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int ReleaseTypeBits(char type)
{
    switch (std::tolower((unsigned char)type))
    {
        case 'd': return 0x2000;
        case 'a': return 0x4000;
        case 'b': return 0x6000;
        default: return 0x8000;
    }
}

// Packs "major.minor.patch" with a release letter and build number, e.g.
// "3.5.6f4" into 0x03568004.
int PackVersionNumber(const std::string& text)
{
    if (text.empty())
        return 0;
    size_t i = 0;
    int majorTens = 0;
    int majorOnes = (text[i++] - '0') % 10;
    if (i < text.size() && text[i] >= '0' && text[i] <= '8')
    {
        majorTens = majorOnes;
        majorOnes = (text[i++] - '0') % 10;
    }
    int minor = 0, patch = 0;
    char type = 'r';
    bool hasType = false;
    if (i < text.size() && text[i] == '.')
    {
        i++;
        if (i < text.size())
            minor = (text[i++] - '0') % 10;
        if (i < text.size() && text[i] == '.')
        {
            i++;
            if (i < text.size())
                patch = (text[i++] - '0') % 10;
        }
    }
    if (i < text.size())
    {
        type = text[i++];
        hasType = true;
    }
    int build = 0;
    for (int digits = 0; hasType && digits < 3 && i < text.size() && IsDigit(text[i]); digits++)
        build = build * 16 + (text[i++] - '0');
    return (majorTens << 28) | (majorOnes << 24) | (minor << 20) | (patch << 16) | ReleaseTypeBits(type) | build;
}
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , enableDynamicBatching(true)
    , isDebugBuild(true)
    , m_Version("1.6.0")
    , m_IntVersion(PackVersionNumber("1.6.0"))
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
        levels.assign(1, std::string());
    }
    else
    {
        levelFileNames[0] = "mainData";
        for (size_t i = 1; i < levelFileNames.size(); i++)
            levelFileNames[i] = Format("level%d", (int)i - 1);
    }
    m_IntVersion = PackVersionNumber(m_Version);
}

int BuildSettings::GetLevelIndexByName(const std::string& name) const
{
    for (size_t i = 0; i < levels.size(); i++)
    {
        if (EqualsIgnoringCase(LevelNameOfPath(levels[i]), name))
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
