/*
 * Builds the data, streaming-assets, cache and document folder paths from what an installed source
 * object answers. Queries go through Ask, which gives an empty string until a source is set. The
 * cache and document folders are also created on request, while the data paths are only put
 * together as text.
 */
#include "Runtime/Utilities/ApplicationFolders.h"

#include <atomic>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Held but not owned: the source must outlive its use here. The release store pairs with the
// acquire load in Ask, so a thread that sees the pointer also sees the object set up before it was
// installed.
std::atomic<const ApplicationFolderSource*> gSource{nullptr};

// Only absolute folders count: a relative one would silently resolve against
// whatever the working directory is.
std::string ExistingFolderOrEmpty(const std::string& folder)
{
    if (!IsAbsoluteFilePath(folder) || !CreateFolderRecursive(folder))
        return std::string();
    return folder;
}

std::string Ask(std::string (ApplicationFolderSource::*query)() const)
{
    const ApplicationFolderSource* source = gSource.load(std::memory_order_acquire);
    return source ? (source->*query)() : std::string();
}
} // namespace

void SetApplicationFolderSource(const ApplicationFolderSource* source)
{
    gSource.store(source, std::memory_order_release);
}

std::string GetDataFolder()
{
    std::string bundle = Ask(&ApplicationFolderSource::GetBundlePathForData);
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
    return ExistingFolderOrEmpty(Ask(&ApplicationFolderSource::GetCachesFolder));
}

std::string GetPersistentDataFolder()
{
    return ExistingFolderOrEmpty(Ask(&ApplicationFolderSource::GetDocumentsFolder));
}
