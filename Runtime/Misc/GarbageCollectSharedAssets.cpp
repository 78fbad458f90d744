/*
 * Runs a mark-and-sweep over the loaded native objects, with a managed heap collection in the
 * middle. GarbageCollectSharedAssets clears old marks, marks outward from the roots, weakens
 * managed wrappers to learn which of them managed code still holds, then marks on from those. The
 * state travels in the objects' marking bits and in the collector's pending stack. The sweep works
 * mostly from lists of instance IDs that are looked up again when used, since deleting one object
 * may take others with it. It runs under the persistent manager's lock and the object-creation
 * lock, unmarked game objects first.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include <chrono>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kUnusedAssetScanFlags = kUnusedAssetScan | kDependencyScanTransfer;

// Without player settings the mode is 0, which prints nothing per object. From 1 on the overview
// is printed, and from 2 on single objects are logged too.
int DebugUnloadMode()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings ? settings->debugUnloadMode : 0;
}

// True only when all the requested bits are set: an object holding 1 (queued) fails a test for 3
// (queued and marked).
bool HasBits(const Object& object, int bits)
{
    return (object.GetMarkingBits() & bits) == bits;
}

// Leaves the other bits as they are: 1 with 2 added gives 3.
void AddBits(Object& object, int bits)
{
    object.SetMarkingBits(object.GetMarkingBits() | bits);
}

int LiveObjectCount()
{
    // With no vector to fill, the call serves for its count alone.
    return Object::FindObjectsOfType(ClassID(Object), nullptr);
}

bool IsScriptComponent(const Object& object)
{
    return object.GetClassID() == ClassID(MonoBehaviour);
}

void ClearCachedLayouts()
{
    const CoreManagedClassTable* table = GetCoreManagedClasses();
    // The class table or this method may be absent; nothing is called then.
    if (table && table->clearCachedLayouts)
        CallStaticMonoMethod(table->clearCachedLayouts, nullptr);
}

// The lists overlap. gameObjects takes in prefabs as well as scene objects, because the sweep must
// find the unmarked ones there. An object may stand in roots twice, as a manager with DontSave
// would; the queued bit keeps it from being scanned again.
struct RootSet
{
    std::vector<Object*> roots;
    std::vector<GameObject*> gameObjects;
    std::vector<Object*> withWrappers;
};

RootSet ClassifyLoadedObjects()
{
    RootSet set;
    std::vector<Object*> loaded;
    Object::FindObjectsOfType(ClassID(Object), &loaded);
    for (Object* object : loaded)
    {
        // Bits left from an earlier run would make an object look reached, so they go before any
        // marking starts.
        object->SetMarkingBits(0);
        if (object->GetScriptingHandle() != 0 || object->GetCachedScriptingObject())
            set.withWrappers.push_back(object);
        bool dontSave = (object->GetHideFlags() & kDontSave) != 0;
        if (object->GetClassID() == ClassID(GameObject))
        {
            set.gameObjects.push_back(static_cast<GameObject*>(object));
            // A scene game object is a root by itself; one that belongs to a file has to be
            // reached from elsewhere or carry DontSave.
            if (!object->IsPersistent() || dontSave)
                set.roots.push_back(object);
        }
        else if (object->GetClassID() == ClassID(AssetBundle) || dontSave)
        {
            set.roots.push_back(object);
        }
    }
    for (int slot = 0; slot < ManagerContext::kManagerCount; slot++)
        if (Object* manager = GetManagerIfExists(slot))
            set.roots.push_back(manager);
    return set;
}

// Scripts already reached from the roots keep their strong reference throughout, so the collection
// can't take their managed instance.
bool IsMarkedScript(const Object& object)
{
    return IsScriptComponent(object) && HasBits(object, kUnloadMarked);
}

// The managed collector scans native stacks conservatively. Weakening passes
// every wrapper's address through registers and stack slots: it runs in frames
// of its own, and the slots those frames used are cleared before the collection,
// so that no stale address keeps a wrapper alive.
__attribute__((noinline)) void MakeScriptingReferencesWeak(const std::vector<Object*>& withWrappers)
{
    for (Object* object : withWrappers)
        if (!IsMarkedScript(*object))
            object->MakeScriptingReferenceWeak();
}

__attribute__((noinline)) void ClearDeadStackSlots()
{
    // volatile keeps the compiler from dropping writes that nothing reads.
    volatile char slots[32 * 1024];
    for (size_t i = 0; i < sizeof(slots); i++)
        slots[i] = 0;
}

// Wrappers that only managed code still holds keep their objects; the rest may be collected.
void MarkWhatManagedCodeHolds(GarbageCollector& collector, const std::vector<Object*>& withWrappers, bool includeManaged, int debugMode)
{
    // The order is fixed: weaken, wipe the stack, collect, and only then ask which wrappers lived.
    // Asking earlier would find them all alive.
    MakeScriptingReferencesWeak(withWrappers);
    ClearDeadStackSlots();
    CollectManagedHeap();
    for (Object* object : withWrappers)
    {
        // The same test as in the weakening, so the references restored below are those that were
        // weakened.
        if (IsMarkedScript(*object))
            continue;
        // Restored even when includeManaged is false; survival then just doesn't count as a use of
        // the object.
        bool survived = object->MakeScriptingReferenceStrong();
        if (survived && includeManaged)
        {
            if (debugMode > 1)
                PrintToConsole("Mono references %s (%s)", object->GetName(), object->GetClassName().c_str());
            // Tested before MarkObject, which may set the marked bit at once. The bit tells
            // DumpUnloadOverview that the roots did not reach this object.
            if (debugMode >= 1 && !HasBits(*object, kUnloadMarked))
                AddBits(*object, kUnloadHeldByManaged);
            // This queues the object; its references are followed by the second
            // MarkRootsAndPropagate call.
            if (!HasBits(*object, kUnloadQueued))
                MarkObject(collector, *object);
        }
        // The native script has outlived its managed instance. SortUnmarkedObjects reads this bit
        // to pick the scripts that need a new one.
        if (IsScriptComponent(*object) && object->GetCachedScriptingObject() == nullptr)
            AddBits(*object, kUnloadScriptInstanceCollected);
    }
}

struct UnloadLists
{
    std::vector<int> unusedScripts;
    std::vector<int> reload;
    std::vector<int> unused;
};

// Needs the final marks. A script that is neither attached to a game object nor marked goes to
// unusedScripts, even if its instance was collected. Another script whose instance was collected
// goes to reload, marked or not. What else is unmarked goes to unused, so an object is in one list
// at most.
UnloadLists SortUnmarkedObjects()
{
    UnloadLists lists;
    std::vector<Object*> loaded;
    Object::FindObjectsOfType(ClassID(Object), &loaded);
    for (Object* object : loaded)
    {
        bool marked = HasBits(*object, kUnloadMarked);
        if (IsScriptComponent(*object))
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
            bool onGameObject = behaviour->GetGameObjectPtr() != nullptr;
            if (!onGameObject && !marked)
            {
                lists.unusedScripts.push_back(object->GetInstanceID());
                continue;
            }
            if (HasBits(*object, kUnloadScriptInstanceCollected))
            {
                // The new instance has to exist before ReloadCollectedScripts reads the stored
                // values back into it.
                if (onGameObject)
                    behaviour->RebuildMonoInstance(nullptr);
                lists.reload.push_back(object->GetInstanceID());
                continue;
            }
        }
        if (marked)
            continue;
        // The unmarked game objects were removed before this sort, so one found here is an error;
        // it is logged and stays loaded.
        if (object->GetClassID() == ClassID(GameObject))
            ErrorString("Marking game object for unloading BUG");
        else
            lists.unused.push_back(object->GetInstanceID());
    }
    return lists;
}

void UnloadUnusedScripts(const std::vector<int>& instanceIDs, int debugMode)
{
    for (int instanceID : instanceIDs)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::IDToPointer(instanceID));
        if (behaviour == nullptr)
            continue;
        if (debugMode > 1)
            PrintToConsole("Unloading %s (%s)\n", behaviour->GetName(), behaviour->GetClassName().c_str());
        // The disable messages go out while the script is still whole. A false result means it is
        // not deleted here.
        if (behaviour->CallDisableMessages())
            DeleteObjectInternal(behaviour);
    }
}

void ReloadCollectedScripts(const std::vector<int>& instanceIDs)
{
    for (int instanceID : instanceIDs)
    {
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>::FromInstanceID(instanceID).Dereference();
        if (behaviour == nullptr)
            continue;
        // An attached script is refilled in place, so its game object keeps the same component.
        // One without a game object is deleted, even if it was marked.
        if (behaviour->GetGameObjectPtr())
        {
            if (PersistentManager* manager = GetPersistentManagerPtr())
                manager->ReloadFromDisk(behaviour);
        }
        else
        {
            DeleteObjectInternal(behaviour);
        }
    }
}

// Recognized by the path of the file the object belongs to, so objects that belong to no file are
// ruled out first.
bool IsBuiltinResource(Object& object)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || !object.IsPersistent())
        return false;
    std::string path = manager->InstanceIDToPathName(object.GetInstanceID());
    return path == "library/orvex editor resources" || path == "library/orvex default resources";
}
}

// Called by the transfer for the references it meets. The ID goes back unchanged, so a scan reads
// references without rewriting them. Zero and IDs without a loaded object are passed over.
int GarbageCollector::GenerateInstanceID(int instanceID, int metaFlags)
{
    if (instanceID == 0)
        return instanceID;
    Object* object = Object::IDToPointer(instanceID);
    if (object && !HasBits(*object, kUnloadQueued))
        MarkObject(*this, *object);
    return instanceID;
}

// Callers test the queued bit first. An object that opts out of the scan is marked at once and its
// references are not followed; another gets its marked bit once MarkRootsAndPropagate has scanned
// it.
void MarkObject(GarbageCollector& collector, Object& object)
{
    if (object.IgnoreInUnusedAssetScan())
    {
        AddBits(object, kUnloadQueued | kUnloadMarked);
        return;
    }
    // Set on queueing rather than after scanning, so two objects that refer to each other are
    // pushed once each and the marking ends.
    AddBits(object, kUnloadQueued);
    collector.m_Pending.push_back(&object);
}

// Queues the given objects, then works through the pending stack until nothing new turns up. With
// an empty list it simply continues from what is already pending, as after the managed collection.
void MarkRootsAndPropagate(GarbageCollector& collector, const std::vector<Object*>& objects, bool rootPass)
{
    int debugMode = DebugUnloadMode();
    for (Object* object : objects)
    {
        if (debugMode > 1)
            PrintToConsole("Root %s %s\n", object->GetClassName().c_str(), object->GetName());
        if (rootPass && object->GetClassID() == ClassID(GameObject) && !object->IsPersistent())
        {
            GameObject& go = *static_cast<GameObject*>(object);
            // A scene game object is marked without being transferred; its components are queued
            // by hand instead.
            AddBits(go, kUnloadQueued | kUnloadMarked);
            for (int i = 0; i < go.GetComponentCount(); i++)
            {
                Component* component = go.GetComponentPtrAtIndex(i);
                if (component == nullptr || HasBits(*component, kUnloadQueued))
                    continue;
                // Transforms are marked unscanned, so the hierarchy is not followed from here.
                // Parents and children in the scene are roots themselves.
                if (component->GetClassID() == ClassID(Transform))
                    AddBits(*component, kUnloadQueued | kUnloadMarked);
                else
                    MarkObject(collector, *component);
            }
        }
        else if (!HasBits(*object, kUnloadQueued))
        {
            MarkObject(collector, *object);
        }
    }

    ReferenceRemapTransfer transfer(kUnusedAssetScanFlags, false, &collector);
    // An explicit stack instead of recursion, so a long chain of references doesn't deepen the
    // call stack.
    while (!collector.m_Pending.empty())
    {
        Object* object = collector.m_Pending.back();
        collector.m_Pending.pop_back();
        if (debugMode > 1)
            PrintToConsole("Dependency %s %s\n", object->GetClassName().c_str(), object->GetName());
        collector.m_Scanning = object;
        object->TransferVirtual(transfer);
        AddBits(*object, kUnloadQueued | kUnloadMarked);
    }
    collector.m_Scanning = nullptr;
}

void UnloadUnmarkedObjects(const std::vector<int>& instanceIDs, int classID)
{
    int debugMode = DebugUnloadMode();
    std::vector<ObjectAndID> unloaded;
    unloaded.reserve(instanceIDs.size());
    for (int instanceID : instanceIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || !object->IsDerivedFrom(classID))
            continue;
        // Checked again at the last moment, because a DontSave object must stay even if its ID got
        // into the list.
        if (HasBits(*object, kUnloadMarked) || (object->GetHideFlags() & kDontSave))
            continue;
        if (debugMode > 1)
            PrintToConsole("Unloading %s (%s)\n", object->GetName(), object->GetClassName().c_str());
        unloaded.push_back({object, instanceID});
    }
    // Deleted in one batch after the loop, so no object goes away while the list is still being
    // checked.
    DeleteObjectsInternal(unloaded);
}

void UnloadGameObjectWithComponents(GameObject& go)
{
    LockObjectCreation();
    std::vector<int> components;
    // The IDs are copied first, since deleting a component may change the container being walked.
    // A component that went along with another no longer resolves and is skipped.
    for (const GameObject::ComponentPair& pair : go.GetComponentContainerInternal())
        components.push_back(pair.second.GetInstanceID());
    for (int instanceID : components)
        if (Object* component = Object::IDToPointer(instanceID))
            DeleteObjectInternal(component);
    DeleteObjectInternal(&go);
    UnlockObjectCreation();
}

// Built-in resources are counted apart and stay out of the class table. DontSave outranks the
// other groups: an asset with that flag is not counted among the assets. The Managed, C++ and Both
// figures add up to Assets.
void DumpUnloadOverview()
{
    std::vector<Object*> loaded;
    Object::FindObjectsOfType(ClassID(Object), &loaded);
    std::map<int, int> perClass;
    int assets = 0, managedOnly = 0, nativeOnly = 0, both = 0, sceneObjects = 0, builtins = 0, dontSave = 0;
    for (Object* object : loaded)
    {
        if (IsBuiltinResource(*object))
        {
            builtins++;
            continue;
        }
        perClass[object->GetClassID()]++;
        if (object->GetHideFlags() & kDontSave)
        {
            dontSave++;
        }
        else if (object->IsPersistent())
        {
            assets++;
            bool hasWrapper = object->GetCachedScriptingObject() != nullptr;
            // The bit is set only with a debug mode of 1 or more; without it such an asset would
            // count under Both.
            if (hasWrapper && HasBits(*object, kUnloadHeldByManaged))
                managedOnly++;
            else if (hasWrapper)
                both++;
            else
                nativeOnly++;
        }
        else
        {
            sceneObjects++;
        }
    }
    PrintToConsole("\n\nDumping class types:\n");
    for (const auto& entry : perClass)
        if (entry.second)
            PrintToConsole("\tClass: %s Count: %d\n", Object::ClassIDToString(entry.first).c_str(), entry.second);
    PrintToConsole("\n\n --- Resources.UnloadUnusedAssets overview\n");
    PrintToConsole("Assets: %d (In memory because a script or component references it)\n", assets);
    PrintToConsole("\tReferenced by Managed: %d C++: %d Both: %d\n", managedOnly, nativeOnly, both);
    PrintToConsole("Scene Objects: %d (Does it increase? User probably called DontDestroyOnLoad) \n", sceneObjects);
    PrintToConsole("Builtin resources: %d (Referenced by scene objects, they are never unloaded by design. Maximum 2-3 mb)\n", builtins);
    PrintToConsole("Objects with HideFlags.DontSave: %d\n", dontSave);
}

uint64_t GetUnloadTimeStamp()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Subtracts as integers and scales as double before narrowing, which keeps small differences
// between large stamps exact enough: 2,500,000 ns gives 0.0025 s.
float GetElapsedSecondsSince(uint64_t startStamp)
{
    return static_cast<float>(static_cast<double>(GetUnloadTimeStamp() - startStamp) * 1e-9);
}

void CollectManagedHeap()
{
    // Without a root domain there is no managed heap to collect.
    if (mono_get_root_domain())
        mono_gc_collect(mono_gc_max_generation());
}

void GarbageCollectSharedAssets(bool includeManagedReferences)
{
    uint64_t start = GetUnloadTimeStamp();
    if (includeManagedReferences)
        ClearCachedLayouts();
    int debugMode = DebugUnloadMode();
    int liveBefore = LiveObjectCount();

    GarbageCollector collector;
    RootSet set = ClassifyLoadedObjects();
    MarkRootsAndPropagate(collector, set.roots, true);
    MarkWhatManagedCodeHolds(collector, set.withWrappers, includeManagedReferences, debugMode);
    MarkRootsAndPropagate(collector, std::vector<Object*>(), false);

    // The persistent manager's locks come before the object-creation lock, everywhere: reloads
    // and closing files below take them.
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent)
        persistent->Lock();
    LockObjectCreation();
    for (GameObject* go : set.gameObjects)
        if (Object::IDToPointer(go->GetInstanceID()) == go && !HasBits(*go, kUnloadMarked))
            UnloadGameObjectWithComponents(*go);

    UnloadLists lists = SortUnmarkedObjects();
    UnloadUnusedScripts(lists.unusedScripts, debugMode);
    ReloadCollectedScripts(lists.reload);
    UnloadUnmarkedObjects(lists.unused, ClassID(Object));
    if (debugMode >= 1)
        DumpUnloadOverview();

    int liveAfter = LiveObjectCount();
    // Comes after the deletions, so that files whose last objects have just gone can be closed
    // too.
    if (persistent)
        persistent->UnloadUnusedSerializedFiles();
    UnlockObjectCreation();
    if (persistent)
        persistent->Unlock();

    PrintToConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d. Operation took %f ms.\n",
                   liveBefore - liveAfter, liveAfter, GetElapsedSecondsSince(start) * 1000.0f);
}
