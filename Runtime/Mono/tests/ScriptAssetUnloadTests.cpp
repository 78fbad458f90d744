/*
 * Checks which assets survive a shared-asset collection when scripts refer to them. Three text
 * assets differ in how they are held: one by a script's field, one by a static call into managed
 * code, and one by nothing. A first collection must remove the last one; after the managed side
 * drops its reference, a second collection runs. The managers that the collection needs are
 * installed by the test and removed again at the end.
 */
#include <gtest/gtest.h>

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "tests/fixtures/ConsoleCapture.h"

namespace
{
// The persistent mark is set by hand, because the asset is produced in memory and not loaded from
// a file.
TextAsset* NewPersistentAsset(const char* name)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetName(name);
    asset->SetIsPersistent(true);
    return asset;
}

MonoClass* KeeperClass()
{
    return mono_class_from_name(TestScriptImage(), "ScriptFixtures.Unloading", "AssetKeeper");
}

// A null argument means that the method takes no parameters, so no argument array is passed, as in
// the call to Drop.
void CallKeeper(const char* method, MonoObject* argument)
{
    void* arguments[] = { argument };
    CallStaticMonoMethodByName(KeeperClass(), method, argument ? arguments : nullptr);
}
}

// Script fields are followed like engine references; a wrapper that only managed code holds keeps its
// object until the managed side lets go.
TEST(ScriptAssetUnload, ScriptFieldsAndLiveWrappersKeepTheirAssets)
{
    SetManagerByIndex(ManagerContext::kDelayedCallManager,
                      Object::Produce(ClassID(DelayedCallManager), 0, kMemDefault, kCreateObjectDefault));
    MonoScript* script = CreateMonoScriptFromClass(KeeperClass());
    script->SetName("AssetKeeper");
    GameObject& go = CreateGameObjectWithComponents("keeper", "Transform", nullptr);
    MonoBehaviour* keeper = static_cast<MonoBehaviour*>(AddComponent(go, ClassID(MonoBehaviour), script, nullptr));
    ASSERT_NE(nullptr, keeper);

    TextAsset* kept = NewPersistentAsset("kept");
    TextAsset* held = NewPersistentAsset("held");
    TextAsset* loose = NewPersistentAsset("loose");
    // The collection may destroy these objects, so the checks go by ID: IDToPointer gives null for
    // one that is gone, whereas the old pointers could not be used.
    int keptID = kept->GetInstanceID(), heldID = held->GetInstanceID(), looseID = loose->GetInstanceID();
    // The two wrappers are held in different ways: this one through a field of the script
    // instance, the next one through the managed class itself. The loose asset gets no wrapper.
    mono_field_set_value(keeper->GetInstance(), mono_class_get_field_from_name(keeper->GetClass(), "kept"), ObjectToManagedWrapper(kept));
    CallKeeper("Hold", ObjectToManagedWrapper(held));

    // Above debug mode 1 each wrapper that managed code keeps is named, as a line of its own.
    ASSERT_EQ(nullptr, GetPlayerSettingsIfExists());
    PlayerSettings* settings = static_cast<PlayerSettings*>(Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, settings);
    SetManagerByIndex(ManagerContext::kPlayerSettings, settings);
    settings->debugUnloadMode = 2;
    {
        ConsoleCapture console;
        GarbageCollectSharedAssets(true);
        int named = 0;
        // Adds one for each exact match. The expected total is 1, for the held asset: the kept one
        // is reached through the script's field, and the loose one has no wrapper.
        for (const ConsoleCapture::Write& write : console.writes())
            named += write.text == "Mono references held (TextAsset)";
        EXPECT_EQ(1, named) << console.All();
    }
    // The slot is emptied before the settings are destroyed, so it does not point to a dead object
    // during the second collection.
    SetManagerByIndex(ManagerContext::kPlayerSettings, nullptr);
    DestroyOneObject(settings);
    EXPECT_NE(nullptr, Object::IDToPointer(keptID)) << "referenced from a scene script's field";
    EXPECT_NE(nullptr, Object::IDToPointer(heldID)) << "held by a live managed variable";
    EXPECT_EQ(nullptr, Object::IDToPointer(looseID));
    EXPECT_EQ(keeper, Object::IDToPointer(keeper->GetInstanceID()));
    EXPECT_NE(nullptr, keeper->GetInstance()) << "a marked script keeps its instance";

    CallKeeper("Drop", nullptr);
    GarbageCollectSharedAssets(true);
    // The collector scans native stacks conservatively; the sanitizer's frames keep
    // every temporary in a slot of its own, this test's wrapper arguments too.
#if !ORVEX_SANITIZE
    EXPECT_EQ(nullptr, Object::IDToPointer(heldID)) << "unloaded once the script let go";
#endif
    // The field still refers to this asset, so dropping the other reference must not affect it.
    EXPECT_NE(nullptr, Object::IDToPointer(keptID));

    DestroyObjectWithComponents(&go, true);
    DestroyOneObject(script);
    // Looked up again by ID, so that the clean-up also works if an expectation above failed and
    // the asset is already gone.
    if (Object* asset = Object::IDToPointer(keptID))
        DestroyOneObject(asset);
    DestroyOneObject(GetManagerByIndex(ManagerContext::kDelayedCallManager));
}
