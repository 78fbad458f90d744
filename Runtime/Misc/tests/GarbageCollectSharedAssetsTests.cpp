/*
 * Checks which loaded objects an asset clean-up keeps and which it unloads. Small test classes, an
 * asset with one reference and a component with one asset, are linked into chains that start at
 * scene objects, at a manager slot or at nothing. The test records instance IDs, runs the
 * collection, and looks the IDs up again. The fixture also captures console output, so that the
 * printed summary can be compared with the real object counts.
 */
#include <cstdarg>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

enum
{
    ClassID_UnloadAsset = 217,
    ClassID_UnloadHolder = 218,
};

// An asset that may reference another object.
class UnloadAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(UnloadAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(UnloadAsset)
public:
    UnloadAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // Lets one asset keep another loaded, as used does for deep and heldByManager for
    // usedByManager.
    PPtr<Object> m_Reference;
};

// A component that uses an asset.
class UnloadHolder : public Component
{
    REGISTER_DERIVED_CLASS(UnloadHolder, Component)
    DECLARE_OBJECT_SERIALIZE(UnloadHolder)
public:
    UnloadHolder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    PPtr<Object> m_Asset;
};

template<class TransferFunction>
void UnloadAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The reference is serialized after the base fields. A link missing from Transfer would be
    // lost to code that walks objects by their serialized data.
    TRANSFER(m_Reference);
}

template<class TransferFunction>
void UnloadHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Asset);
}

IMPLEMENT_CLASS(UnloadAsset)
IMPLEMENT_OBJECT_SERIALIZE(UnloadAsset)
IMPLEMENT_CLASS(UnloadHolder)
IMPLEMENT_OBJECT_SERIALIZE(UnloadHolder)

namespace
{
ORVEX_REGISTER_TEST_CLASS(UnloadAsset)
ORVEX_REGISTER_TEST_CLASS(UnloadHolder)

std::vector<std::string> gConsole;

// Formats the text at once, because the argument list is valid only for the duration of the call.
void CaptureConsole(int kind, const char* format, va_list args)
{
    gConsole.push_back(VFormat(format, args));
}

class UnloadTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gConsole.clear();
        SetConsolePrintCallback(CaptureConsole);
    }

    void TearDown() override
    {
        // The callback is removed before the base teardown, so whatever is printed while the
        // objects are cleaned up stays out of gConsole.
        SetConsolePrintCallback(nullptr);
        GameObjectTest::TearDown();
    }

    // Assets are persistent by default, which makes them candidates for unloading. Scene objects
    // made by NewGameObject are not marked that way and act as roots.
    UnloadAsset* NewAsset(const char* name, Object* reference = nullptr, bool persistent = true)
    {
        UnloadAsset* asset = NewTestObject<UnloadAsset>();
        asset->SetName(name);
        asset->SetIsPersistent(persistent);
        asset->m_Reference = PPtr<Object>(reference);
        return asset;
    }

    // The asset is assigned before the component is attached, so the holder is complete by the
    // time the game object knows of it.
    UnloadHolder& AddHolder(GameObject& go, Object* asset)
    {
        UnloadHolder* holder = NewTestObject<UnloadHolder>();
        holder->m_Asset = PPtr<Object>(asset);
        go.AddComponentInternal(holder);
        return *holder;
    }

    // Looks the ID up and touches no object pointer, so it can be asked about an object that has
    // been deleted.
    static bool Alive(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }
};
}

TEST_F(UnloadTest, KeepsWhatTheRootsReachAndUnloadsTheRest)
{
    UnloadAsset* deep = NewAsset("deep");
    UnloadAsset* used = NewAsset("used", deep);
    UnloadAsset* unused = NewAsset("unused");
    UnloadAsset* dontSave = NewAsset("dontSave");
    // This asset has no user at all. The hide flag alone has to keep it loaded.
    dontSave->SetHideFlags(kDontSave);
    UnloadAsset* managed = NewAsset("heldByManager");
    UnloadAsset* managerAsset = NewAsset("usedByManager");
    managed->m_Reference = PPtr<Object>(managerAsset);
    // Whatever sits in a manager slot counts as a root. A plain test asset is enough here, and its
    // own reference must be followed as well.
    SetManagerByIndex(ManagerContext::kNavMeshSettings, managed);

    GameObject& scene = NewGameObject("scene");
    AddHolder(scene, used);

    // A prefab that nothing references goes with its components and what only it uses.
    UnloadAsset* prefabOnly = NewAsset("prefabOnly");
    GameObject& prefab = NewGameObject("prefab");
    UnloadHolder& prefabHolder = AddHolder(prefab, prefabOnly);
    int prefabTransform = prefab.GetComponentPtrAtIndex(0)->GetInstanceID();
    // The game object, its transform and its holder are all made persistent, because together they
    // form the prefab. One part left as a scene object would act as a root and keep the rest
    // alive.
    for (Object* object : std::initializer_list<Object*>{ &prefab, prefab.GetComponentPtrAtIndex(0), &prefabHolder })
        object->SetIsPersistent(true);

    // An asset that only a destroyed scene object used.
    UnloadAsset* orphaned = NewAsset("orphaned");
    GameObject& gone = NewGameObject("gone");
    AddHolder(gone, orphaned);
    DestroyObjectWithComponents(&gone, true);

    struct Expectation
    {
        const char* what;
        int instanceID;
        bool survives;
    };
    // The IDs are copied into the table before the collection, since the pointers to unloaded
    // objects cannot be used afterwards.
    const Expectation expectations[] = {
        { "used by a scene component", used->GetInstanceID(), true },
        { "used through another asset", deep->GetInstanceID(), true },
        { "DontSave", dontSave->GetInstanceID(), true },
        { "a manager", managed->GetInstanceID(), true },
        { "used by a manager", managerAsset->GetInstanceID(), true },
        { "scene game object", scene.GetInstanceID(), true },
        { "unreferenced", unused->GetInstanceID(), false },
        { "prefab", prefab.GetInstanceID(), false },
        { "prefab transform", prefabTransform, false },
        { "prefab component", prefabHolder.GetInstanceID(), false },
        { "used only by the prefab", prefabOnly->GetInstanceID(), false },
        { "used only by a destroyed object", orphaned->GetInstanceID(), false },
    };
    int before = Object::FindObjectsOfType(ClassID(Object), nullptr);

    GarbageCollectSharedAssets(true);

    for (const Expectation& e : expectations)
        EXPECT_EQ(e.survives, Alive(e.instanceID)) << e.what;
    int after = Object::FindObjectsOfType(ClassID(Object), nullptr);
    // The six are unused, prefabOnly, orphaned, and the prefab's game object, transform and
    // holder, matching the rows marked false.
    EXPECT_EQ(6, before - after);
    ASSERT_EQ(1u, gConsole.size()) << "debug mode 0 prints the summary alone";
    // The expected text stops just before the duration, which differs from run to run. It must
    // match from position 0, and the ending is checked separately.
    std::string expected = Format("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d. Operation took ", 6, after);
    EXPECT_EQ(0u, gConsole[0].find(expected)) << gConsole[0];
    EXPECT_NE(std::string::npos, gConsole[0].find(" ms.\n"));

    // Marks do not carry over: once the manager slot lets go, the next run unloads both.
    int managedID = managed->GetInstanceID();
    // Both objects survived the first run, so their pointers may still be read here, before the
    // second run unloads them.
    int managerAssetID = managerAsset->GetInstanceID();
    SetManagerByIndex(ManagerContext::kNavMeshSettings, nullptr);
    GarbageCollectSharedAssets(false);
    EXPECT_FALSE(Alive(managedID));
    EXPECT_FALSE(Alive(managerAssetID));
    EXPECT_TRUE(Alive(dontSave->GetInstanceID()));
    EXPECT_TRUE(Alive(used->GetInstanceID()));
}
