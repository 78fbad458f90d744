#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/SerializeMultimap.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

// An asset of a bundle with the range of the preload table loaded with it.
struct AssetInfo
{
    DECLARE_SERIALIZE(AssetInfo)
    int preloadIndex = 0;
    int preloadSize = 0;
    PPtr<Object> asset;
};

struct AssetBundleScriptInfo
{
    DECLARE_SERIALIZE(AssetBundleScriptInfo)
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    unsigned int hash = 0;
};

// The index object of a bundle: its assets by path, what each needs loaded
// with it, and the main asset.
class AssetBundle : public NamedObject
{
public:
    REGISTER_DERIVED_CLASS(AssetBundle, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AssetBundle)

    typedef std::multimap<std::string, AssetInfo> Container;
    typedef std::pair<Container::iterator, Container::iterator> Range;

    AssetBundle(MemLabelId label, ObjectCreationMode mode);

    bool IgnoreInUnusedAssetScan() const override { return true; }

    Range GetPathRange(const std::string& path);
    void LoadPreloadRange(const AssetInfo& info);
    void CollectAssetsOfType(Range range, int classID, std::vector<Object*>& output, bool stopAtFirst);
    Object* LoadNamedAsset(const std::string& name, int classID);

    std::vector<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    AssetInfo m_MainAsset;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<std::pair<int, unsigned int>> m_ClassCompatibility;
};

// A bundle-creation request: holds the created bundle by instance ID, so that
// the bundle may be unloaded and read again while the request lives.
class AssetBundleCreateOperation : public AsyncOperation
{
public:
    explicit AssetBundleCreateOperation(int bundleInstanceID) : m_BundleInstanceID(bundleInstanceID) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
    int GetAssetBundleInstanceID() const { return m_BundleInstanceID; }

private:
    int m_BundleInstanceID;
};

// Bundle files keep their index object at this path ID.
enum { kAssetBundlePathID = 1 };

// A finished request for the bundle of a serialized bundle file; null (with a
// logged error) when the file holds no bundle there.
AssetBundleCreateOperation* CreateAssetBundleFromFile(const std::string& path);
// The live bundle of the reference, else read through the persistent manager; null for 0.
AssetBundle* GetAssetBundleFromRequest(int bundleInstanceID);
