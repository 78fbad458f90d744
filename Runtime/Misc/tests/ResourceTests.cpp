/*
 * Tests how assets are found by name and class in the three places that offer this: the built-in
 * resource table, ResourceManager and AssetBundle. Containers are either filled by hand with live
 * objects or read from files whose bytes the test lays out itself, and AwakeLog shows which assets
 * a lookup loaded on the way. Assets written to a file stay unloaded until something asks for
 * them, so a null IDToPointer proves that a lookup left them alone. The fixture destroys objects
 * by instance ID after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/tests/MiscTestObjects.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/fixtures/LogCapture.h"
#include "tools/assetwriter/SerializedFileWriter.h"
#include "tools/defaultresources/DefaultResourcesFixture.h"

namespace
{
class ResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MiscTestEnvironment::Ensure();
        // Empties the log, so that a test sees only the assets it woke itself.
        AwakeLog::Take();
        // Gives every test its own file prefix. Instance IDs are tied to paths, so a shared path
        // would mix the objects of two tests.
        static int counter = 0;
        m_Prefix = MiscTestEnvironment::Folder() + "/resources" + std::to_string(++counter) + "-";
    }
    void TearDown() override
    {
        // The list may name assets that were never loaded; they give null here and are skipped.
        for (int id : m_Objects)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroyOneObject(object);
        }
    }

    // Creates a live object and notes its ID for TearDown. The cast is unchecked and relies on T
    // naming its own class ID.
    template<class T>
    T* Make(const char* name)
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        object->SetName(name);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // Plain assets at path IDs 1..count, not loaded yet.
    std::vector<int> WriteAssets(const char* name, int count)
    {
        // The asset at path ID i is called "asset" plus i, and the returned list starts at 0, so
        // ids[0] is "asset1". Tests use this to turn woken names back into IDs.
        SerializedFileWriter writer;
        for (int i = 1; i <= count; i++)
            writer.AddObjectData(i, ClassID_TestAsset, TestAssetBytes("asset" + std::to_string(i), 0, 0, 0));
        std::string path = m_Prefix + name;
        EXPECT_TRUE(writer.WriteToFile(path));
        std::vector<int> ids;
        // Asking for an instance ID only reserves the link between ID and path; it does not read
        // the object.
        for (int i = 1; i <= count; i++)
            ids.push_back(GetPersistentManager().GetInstanceIDFromPathAndFileID(path, i));
        m_Objects.insert(m_Objects.end(), ids.begin(), ids.end());
        return ids;
    }

    // Builds a reference from an ID alone, so it can point to an asset that is not loaded yet.
    static PPtr<Object> Ref(int instanceID) { return PPtr<Object>::FromInstanceID(instanceID); }

    std::string m_Prefix;
    std::vector<int> m_Objects;
};
}

// ---------------------------------------------------------------------------
// Built-in resources

TEST_F(ResourceTest, BuiltinResourcesAreFoundByNameAndClass)
{
    BuiltinResourceTable& table = GetBuiltinResourceTable();
    // The table is shared by the whole process, so entries from earlier use are removed before the
    // empty case is checked.
    table.Clear();
    EXPECT_EQ(nullptr, table.GetResource(ClassID_Font, "Arial.ttf"));

    std::string file = m_Prefix + "orvex default resources";
    ASSERT_TRUE(WriteDefaultResourcesFile(file, SmallDefaultResourceEntries()));
    GetPersistentManager().SetPathRemap("library/orvex default resources", "");
    GetPersistentManager().SetPathRemap("library/orvex default resources", file);
    // Comes after the remap, so that the listed resources are read from the small file written
    // above.
    InitializeBuiltinResources();
    // Counts the names in the table and not the objects in the file: "Soft.psd" is counted here,
    // though the file does not hold it.
    ASSERT_EQ(113u, table.GetResources().size());

    // The same name stands for a material, a font and a texture.
    Object* material = table.GetResource(ClassID_Material, "Arial.ttf");
    Object* font = table.GetResource(ClassID_Font, "Arial.ttf");
    Object* texture = GetBuiltinResource<TestTexture2D>("Arial.ttf");
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(ClassID_Material, material->GetClassID());
    EXPECT_EQ(ClassID_Font, font->GetClassID());
    EXPECT_EQ(ClassID_Texture2D, texture->GetClassID());
    EXPECT_EQ(0xF, font->GetHideFlags());
    // Asking again gives the same object, not a second copy.
    EXPECT_EQ(font, table.GetResource(ClassID_Font, "Arial.ttf"));
    EXPECT_NE(nullptr, GetBuiltinResource<TestMesh>("Cube.fbx"));
    for (Object* object : { material, font, texture })
        m_Objects.push_back(object->GetInstanceID());

    LogCapture log;
    // A name that is not listed, or is listed only for other classes, is an ordinary miss: null
    // and nothing in the log.
    EXPECT_EQ(nullptr, table.GetResource(ClassID_Font, "Missing.ttf"));
    EXPECT_EQ(nullptr, table.GetResource(ClassID_Shader, "Arial.ttf"));
    EXPECT_TRUE(log.Empty());
    // Listed, but not in this small file: reported, unless the caller asks only whether it is there.
    EXPECT_EQ(font, table.GetResourceIfPresent(ClassID_Font, "Arial.ttf"));
    EXPECT_EQ(nullptr, table.GetResourceIfPresent(ClassID_Texture2D, "Soft.psd"));
    EXPECT_TRUE(log.Empty()) << log.All();
    EXPECT_EQ(nullptr, table.GetResource(ClassID_Texture2D, "Soft.psd"));
    EXPECT_TRUE(log.Contains("The resource Soft.psd could not be loaded from the resource file!"));
    // TearDown destroys these objects next, so the shared table must not go on listing them.
    table.Clear();
}

// ---------------------------------------------------------------------------
// Resource manager

TEST_F(ResourceTest, PathLookupLowerCasesTheRequestAndTheClassChooses)
{
    ResourceManager* manager = Make<ResourceManager>("resources");
    TestTexture2D* texture = Make<TestTexture2D>("wood texture");
    TestMaterial* material = Make<TestMaterial>("wood material");
    // The container accepts the same path more than once and keeps equal paths in the order of
    // insertion. The texture therefore comes before the material, which matters for lookups by a
    // common base class.
    manager->m_Container.insert(std::make_pair("textures/wood", Ref(texture->GetInstanceID())));
    manager->m_Container.insert(std::make_pair("textures/wood", Ref(material->GetInstanceID())));
    manager->m_Container.insert(std::make_pair("Textures/Stone", Ref(material->GetInstanceID())));

    ResourceManager::Range range = manager->GetPathRange("Textures/WOOD");
    EXPECT_EQ(2, std::distance(range.first, range.second));
    EXPECT_EQ(material, manager->LoadResource("Textures/Wood", ClassID_Material));
    // Both objects are named objects, so the class does not decide and the first entry, the
    // texture, is returned.
    EXPECT_EQ(texture, manager->LoadResource("textures/wood", ClassID_NamedObject));
    EXPECT_EQ(nullptr, manager->LoadResource("textures/wood", ClassID_Font));
    // Stored paths are taken as they are: only lower-case ones can match.
    EXPECT_EQ(nullptr, manager->LoadResource("Textures/Stone", ClassID_Material));
    EXPECT_EQ(nullptr, manager->LoadResource("nothing", ClassID_Material));
    EXPECT_TRUE(manager->IgnoreInUnusedAssetScan());
}

TEST_F(ResourceTest, DependenciesLoadTransitivelyAndOnceThroughCycles)
{
    std::vector<int> ids = WriteAssets("deps.assets", 4);
    ResourceManager* manager = Make<ResourceManager>("resources");
    TestAsset* root = TestAsset::CreateLive("root");
    m_Objects.push_back(root->GetInstanceID());
    // The dependencies form two cycles: root needs asset 1, asset 1 needs asset 2 and root again,
    // and asset 2 needs asset 1. A walk that did not remember where it had been would not end.
    ResourceManager_Dependency rootDeps;
    rootDeps.m_Object = Ref(root->GetInstanceID());
    rootDeps.m_Dependencies = { Ref(ids[0]) };
    ResourceManager_Dependency firstDeps;
    firstDeps.m_Object = Ref(ids[0]);
    firstDeps.m_Dependencies = { Ref(ids[1]), Ref(root->GetInstanceID()) };
    ResourceManager_Dependency secondDeps;
    secondDeps.m_Object = Ref(ids[1]);
    secondDeps.m_Dependencies = { Ref(ids[0]) };
    // Kept sorted by the object's instance ID, as after reading.
    manager->m_DependentAssets = { rootDeps, firstDeps, secondDeps };
    std::sort(manager->m_DependentAssets.begin(), manager->m_DependentAssets.end(),
        [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });

    manager->PreloadDependencies(root->GetInstanceID());

    // Asset 2 is reached only through asset 1, and each is woken once in spite of the cycles.
    EXPECT_EQ((std::vector<std::string>{ "asset1", "asset2" }), AwakeLog::TakeNames());
    // Nothing refers to asset 3, so it must still be unloaded.
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[2]));
    // An asset without dependencies loads nothing.
    manager->PreloadDependencies(ids[3]);
    // Asset 4 itself is not loaded either: the call loads what an asset needs and not the asset it
    // is given.
    EXPECT_TRUE(AwakeLog::Take().empty());
}

TEST_F(ResourceTest, StoredResourceManagerReadsItsFieldsAndSortsDependencies)
{
    // Path ID 1 the manager; 2, 3, 4 plain assets.
    ObjectBytes manager;
    // The container is stored as a count and then pairs of path and reference. "icons/star" leads
    // to path ID 3 and "icons/moon" to path ID 2.
    manager.Int(2).String("icons/star").Reference(0, 3).String("icons/moon").Reference(0, 2);
    manager.Int(2);
    // Each dependency entry is an object, a count and that many references. Here asset 4 needs
    // asset 2, and asset 3 needs asset 4.
    manager.Reference(0, 4).Int(1).Reference(0, 2);
    manager.Reference(0, 3).Int(1).Reference(0, 4);
    SerializedFileWriter writer;
    writer.AddObjectData(1, ClassID_ResourceManager, manager.Get());
    for (int i = 2; i <= 4; i++)
        writer.AddObjectData(i, ClassID_TestAsset, TestAssetBytes("asset" + std::to_string(i), 0, 0, 0));
    // Global managers are only read from a main data file.
    std::string folder = m_Prefix + "data";
    std::filesystem::create_directories(folder);
    std::string path = folder + "/mainData";
    ASSERT_TRUE(writer.WriteToFile(path));

    PersistentManager& persistent = GetPersistentManager();
    // Give the later path IDs the lower instance IDs, so the stored order is not the sorted one.
    int id4 = persistent.GetInstanceIDFromPathAndFileID(path, 4);
    int id3 = persistent.GetInstanceIDFromPathAndFileID(path, 3);
    int id2 = persistent.GetInstanceIDFromPathAndFileID(path, 2);
    m_Objects.insert(m_Objects.end(), { id2, id3, id4 });
    ResourceManager* loaded = static_cast<ResourceManager*>(persistent.ReadObject(persistent.GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(nullptr, loaded);
    m_Objects.push_back(loaded->GetInstanceID());

    ASSERT_EQ(2u, loaded->m_Container.size());
    // The container orders its entries by path, so "icons/moon" comes first although "icons/star"
    // was stored before it.
    EXPECT_EQ("icons/moon", loaded->m_Container.begin()->first);
    EXPECT_EQ(id2, loaded->m_Container.begin()->second.GetInstanceID());
    ASSERT_EQ(2u, loaded->m_DependentAssets.size());
    EXPECT_EQ(id4, loaded->m_DependentAssets[0].m_Object.GetInstanceID());
    EXPECT_EQ(id3, loaded->m_DependentAssets[1].m_Object.GetInstanceID());

    // The request is lower-cased to "icons/star" and loads path ID 3, together with everything
    // that asset needs.
    TestAsset* star = static_cast<TestAsset*>(loaded->LoadResource("Icons/Star", ClassID_TestAsset));
    ASSERT_NE(nullptr, star);
    EXPECT_EQ(id3, star->GetInstanceID());
    // Star depends on asset 4, which depends on asset 2.
    EXPECT_NE(nullptr, Object::IDToPointer(id4));
    EXPECT_NE(nullptr, Object::IDToPointer(id2));
}

// ---------------------------------------------------------------------------
// Asset bundles

TEST_F(ResourceTest, BundleLoadsTheNamedAssetOfTheClassWithItsPreloadRange)
{
    std::vector<int> preload = WriteAssets("bundle.assets", 3);
    AssetBundle* bundle = Make<AssetBundle>("bundle");
    EXPECT_EQ(4, bundle->GetHideFlags());
    TestTexture2D* texture = Make<TestTexture2D>("wood texture");
    TestMaterial* material = Make<TestMaterial>("wood material");
    // Entries refer to this table by start and length, so several assets can share one list of
    // things to load first.
    bundle->m_PreloadTable = { Ref(preload[0]), Ref(preload[1]), Ref(preload[2]) };
    AssetInfo textureInfo;
    textureInfo.asset = Ref(texture->GetInstanceID());
    textureInfo.preloadIndex = 0;
    textureInfo.preloadSize = 0;
    AssetInfo materialInfo;
    materialInfo.asset = Ref(material->GetInstanceID());
    // Start 1 and length 2 select preload[1] and preload[2], that is "asset2" and "asset3".
    materialInfo.preloadIndex = 1;
    materialInfo.preloadSize = 2;
    bundle->m_Container.insert(std::make_pair("wood", textureInfo));
    bundle->m_Container.insert(std::make_pair("wood", materialInfo));

    // The texture entry comes first and has an empty preload range.
    EXPECT_EQ(texture, bundle->LoadNamedAsset("Wood", ClassID_NamedObject));
    EXPECT_TRUE(AwakeLog::Take().empty());

    // Only the range of the entry that is returned gets loaded. The texture entry under the same
    // name plays no part.
    EXPECT_EQ(material, bundle->LoadNamedAsset("WOOD", ClassID_Material));
    EXPECT_EQ((std::vector<std::string>{ "asset2", "asset3" }), AwakeLog::TakeNames());
    // "asset1" is in the table but outside the range, so it stays unloaded.
    EXPECT_EQ(nullptr, Object::IDToPointer(preload[0]));

    std::vector<Object*> all;
    bundle->CollectAssetsOfType(bundle->GetPathRange("wood"), ClassID_NamedObject, all, false);
    // Collecting returns every entry that fits the class, in container order, where LoadNamedAsset
    // stops at the first.
    EXPECT_EQ((std::vector<Object*>{ texture, material }), all);
    EXPECT_EQ(nullptr, bundle->LoadNamedAsset("wood", ClassID_Font));
    EXPECT_EQ(nullptr, bundle->LoadNamedAsset("stone", ClassID_Material));
}

TEST_F(ResourceTest, PreloadRangeOutsideTheTableIsCutToIt)
{
    std::vector<int> preload = WriteAssets("short.assets", 2);
    AssetBundle* bundle = Make<AssetBundle>("bundle");
    bundle->m_PreloadTable = { Ref(preload[0]), Ref(preload[1]) };
    AssetInfo info;
    // Start 1 and length 1000000 reach far beyond the two entries. The range is cut to the single
    // entry at index 1, "asset2".
    info.preloadIndex = 1;
    info.preloadSize = 1000000;
    bundle->LoadPreloadRange(info);
    // Start -5 and length 3 cover only places before the table, so nothing is left to load.
    info.preloadIndex = -5;
    info.preloadSize = 3;
    bundle->LoadPreloadRange(info);
    // "asset1" at index 0 is missing from the list: neither call may move its range onto entries
    // it did not name.
    EXPECT_EQ((std::vector<std::string>{ "asset2" }), AwakeLog::TakeNames());
}

TEST_F(ResourceTest, StoredBundleReadsItsFieldsInOrder)
{
    // The fields have no names in the file, so they must be written in exactly the order the
    // bundle reads them. One value too many or too few would shift all that follow.
    ObjectBytes bytes;
    bytes.String("level bundle");
    bytes.Int(1).Reference(0, 3);                                   // m_PreloadTable
    // One entry: its path, then preload start 0 and length 1, then the asset at path ID 2. The
    // main asset on the next line has the same layout without a path.
    bytes.Int(1).String("props/lamp").Int(0).Int(1).Reference(0, 2); // m_Container
    bytes.Int(0).Int(1).Reference(0, 2);                            // m_MainAsset
    // The third string is read back as the assembly name and the number after it as the hash,
    // which the checks below rely on.
    bytes.Int(1).String("Lamp").String("").String("Game.dll").Int(77); // m_ScriptCompatibility
    bytes.Int(1).Int(1).Int(5);                                     // m_ClassCompatibility
    SerializedFileWriter writer;
    writer.AddObjectData(1, ClassID_AssetBundle, bytes.Get());
    writer.AddObjectData(2, ClassID_TestAsset, TestAssetBytes("lamp", 0, 0, 0));
    writer.AddObjectData(3, ClassID_TestAsset, TestAssetBytes("lamp texture", 0, 0, 0));
    std::string path = m_Prefix + "lamp.bundle";
    ASSERT_TRUE(writer.WriteToFile(path));

    PersistentManager& persistent = GetPersistentManager();
    AssetBundle* bundle = static_cast<AssetBundle*>(persistent.ReadObject(persistent.GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(nullptr, bundle);
    // The IDs are looked up by path again, to compare the references the bundle read with the
    // objects they should mean.
    int lamp = persistent.GetInstanceIDFromPathAndFileID(path, 2);
    int lampTexture = persistent.GetInstanceIDFromPathAndFileID(path, 3);
    m_Objects.insert(m_Objects.end(), { bundle->GetInstanceID(), lamp, lampTexture });

    EXPECT_EQ("level bundle", std::string(bundle->GetName()));
    EXPECT_EQ(lamp, bundle->m_MainAsset.asset.GetInstanceID());
    ASSERT_EQ(1u, bundle->m_ScriptCompatibility.size());
    EXPECT_EQ("Game.dll", bundle->m_ScriptCompatibility[0].assemblyName);
    EXPECT_EQ(77u, bundle->m_ScriptCompatibility[0].hash);
    ASSERT_EQ(1u, bundle->m_ClassCompatibility.size());
    EXPECT_EQ(5u, bundle->m_ClassCompatibility[0].second);

    Object* asset = bundle->LoadNamedAsset("Props/Lamp", ClassID_TestAsset);
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(lamp, asset->GetInstanceID());
    // The texture at path ID 3 was never asked for by name. It is loaded because the lamp's
    // preload range, start 0 and length 1, covers it.
    EXPECT_NE(nullptr, Object::IDToPointer(lampTexture));
}

TEST_F(ResourceTest, ComponentTypeFindsTheComponentOfAGameObjectAsset)
{
    std::vector<int> preload = WriteAssets("hero.assets", 1);
    // The null pointer ends the list of component names and must stay the last argument.
    GameObject& hero = CreateGameObjectWithComponents("hero", "Transform", nullptr);
    Transform* transform = hero.QueryComponent<Transform>();
    ASSERT_NE(nullptr, transform);

    AssetBundle* bundle = Make<AssetBundle>("bundle");
    bundle->m_PreloadTable = { Ref(preload[0]) };
    AssetInfo info;
    info.asset = Ref(hero.GetInstanceID());
    info.preloadIndex = 0;
    info.preloadSize = 1;
    bundle->m_Container.insert(std::make_pair("characters/hero", info));
    // The entry holds a game object, but a component class is asked for, so the lookup goes on to
    // the object's own components and returns its Transform.
    EXPECT_EQ(transform, bundle->LoadNamedAsset("Characters/Hero", ClassID_Transform));
    // The preload range is loaded for a component request just as for a request for the asset
    // itself.
    EXPECT_EQ((std::vector<std::string>{ "asset1" }), AwakeLog::TakeNames());
    EXPECT_EQ(&hero, bundle->LoadNamedAsset("characters/hero", ClassID_GameObject));

    ResourceManager* manager = Make<ResourceManager>("resources");
    manager->m_Container.insert(std::make_pair("characters/hero", Ref(hero.GetInstanceID())));
    EXPECT_EQ(transform, manager->LoadResource("Characters/Hero", ClassID_Transform));
    // A component class that the game object does not have gives null, not the game object.
    EXPECT_EQ(nullptr, manager->LoadResource("Characters/Hero", ClassID_Material));
    // The hero was not created through Make, so TearDown does not know it and it is destroyed here
    // together with its Transform.
    DestroyObjectWithComponents(&hero);
}
