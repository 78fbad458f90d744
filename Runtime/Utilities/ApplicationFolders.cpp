#include "Runtime/Utilities/ApplicationFolders.h"

#include "Platform/SystemInfo/SystemInfo.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Only absolute folders count: a relative one would silently resolve against
// whatever the working directory is.
std::string ExistingFolderOrEmpty(const std::string& folder)
{
    if (!IsAbsoluteFilePath(folder) || !CreateFolderRecursive(folder))
        return std::string();
    return folder;
}
}

std::string GetDataFolder()
{
    std::string bundle = GetBundlePathForData();
    if (!IsAbsoluteFilePath(bundle))
        return std::string();
    return AppendPathName(bundle, "Data");
}

std::string GetStreamingAssetsFolder()
{
    std::string data = GetDataFolder();
    if (data.empty())
        return std::string();
    return AppendPathName(data, "Raw");
}

std::string GetTemporaryCacheFolder()
{
    return ExistingFolderOrEmpty(GetCachesFolder());
}

std::string GetPersistentDataFolder()
{
    return ExistingFolderOrEmpty(GetDocumentsFolder());
}
