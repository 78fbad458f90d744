/*
 * Looks up and loads assets by path from a bundle, and opens a bundle from a file. A lookup takes
 * the container entries under the lower-cased path, resolves each asset, tests it against the
 * wanted class and loads the matching entry's preload range before handing the object out. Opening
 * a file checks the class stored in it and starts an operation that carries the bundle's instance
 * ID.
 */
#include "Runtime/Misc/AssetBundle.h"

#include <algorithm>

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Kept by the unloading of unused assets.
const int kHideFlagDontUnload = 4;
}

template<class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(preloadIndex);
    TRANSFER(preloadSize);
    TRANSFER(asset);
}

template<class TransferFunction>
void AssetBundleScriptInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(className);
    TRANSFER(nameSpace);
    TRANSFER(assemblyName);
    TRANSFER(hash);
}

AssetBundle::AssetBundle(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
    SetHideFlags(kHideFlagDontUnload);
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // In binary data the order of these lines is the layout, so reordering them breaks existing
    // bundles.
    TRANSFER(m_PreloadTable);
    TRANSFER(m_Container);
    TRANSFER(m_MainAsset);
    TRANSFER(m_ScriptCompatibility);
    TRANSFER(m_ClassCompatibility);
}

AssetBundle::Range AssetBundle::GetPathRange(const std::string& path)
{
    // Only the query is lowered here, so container keys must already be lower case. Several
    // entries may share one path.
    return m_Container.equal_range(ToLower(path));
}

void AssetBundle::LoadPreloadRange(const AssetInfo& info)
{
    // The range comes from the bundle's file: only the part inside the table counts.
    long long first = std::max(info.preloadIndex, 0);
    // Added in 64 bits, since two large ints could overflow. Index -2 with size 5 ends at 3 and,
    // starting from 0, loads three entries.
    long long end = std::min<long long>((long long)info.preloadIndex + info.preloadSize, (long long)m_PreloadTable.size());
    for (long long i = first; i < end; i++)
        ResolveObjectReference(m_PreloadTable[(size_t)i].GetInstanceID());
}

void AssetBundle::CollectAssetsOfType(Range range, int classID, std::vector<Object*>& output, bool stopAtFirst)
{
    for (Container::iterator it = range.first; it != range.second; ++it)
    {
        // Entries whose asset cannot be resolved are skipped, and the search goes on.
        Object* asset = ResolveObjectReference(it->second.asset.GetInstanceID());
        if (asset == nullptr)
            continue;
        Object* match = MatchAssetOfClass(*asset, classID);
        if (match == nullptr)
            continue;
        // Done only after a match, so entries of other classes do not pull in their preload
        // objects.
        LoadPreloadRange(it->second);
        output.push_back(match);
        if (stopAtFirst)
            return;
    }
}

Object* AssetBundle::LoadNamedAsset(const std::string& name, int classID)
{
    std::vector<Object*> found;
    CollectAssetsOfType(GetPathRange(name), classID, found, true);
    return found.empty() ? nullptr : found.front();
}

IMPLEMENT_CLASS(AssetBundle)
IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

AssetBundleCreateOperation* CreateAssetBundleFromFile(const std::string& path)
{
    PersistentManager& persistent = GetPersistentManager();
    // Checked before an operation exists; a file of another kind logs an error and returns null.
    if (persistent.GetSerializedClassID(path, kAssetBundlePathID) != ClassID(AssetBundle))
    {
        ErrorString(Format("The file '%s' is not an asset bundle", path.c_str()));
        return nullptr;
    }
    return new AssetBundleCreateOperation(persistent.GetInstanceIDFromPathAndFileID(path, kAssetBundlePathID));
}

AssetBundle* GetAssetBundleFromRequest(int bundleInstanceID)
{
    Object* bundle = ResolveObjectReference(bundleInstanceID);
    // The class is tested before the cast; an unresolved ID or another class gives null.
    return bundle && bundle->IsDerivedFrom(ClassID(AssetBundle)) ? static_cast<AssetBundle*>(bundle) : nullptr;
}
