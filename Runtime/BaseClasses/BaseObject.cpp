/*
 * Gives objects their instance IDs, finds them by ID, destroys them singly or in bulk, and keeps
 * the class registry they are created from. Produce looks up the class, calls its factory and
 * usually enters the object in the ID map; the destructor takes it out again. One mutex guards the
 * map's writers and readers on other threads, while the main thread reads without it.
 * InitializeAllClasses runs the registration callbacks and builds the derivation table, without
 * which no class counts as derived from another. CallCleanupClasses drops the map and callbacks
 * but keeps the classes.
 */
#include "Runtime/BaseClasses/BaseObject.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/DynamicBitSet.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* const kRegistrySourceFile = "Runtime/BaseClasses/BaseObject";
// Class IDs below this are also found by index; larger ones (none of the engine's) only by search.
const int kClassIDsByIndex = 1 << 16;

// Compares the text and not the pointers, so a name passed in from anywhere finds the registered
// one.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Entries for class IDs that nobody registered keep three null pointers, so each callback is
// tested before it is called.
struct ClassCallbacks
{
    Object::ClassCallback* registerClass = nullptr;
    Object::ClassCallback* initialize = nullptr;
    Object::ClassCallback* cleanup = nullptr;
};

struct ClassRegistry
{
    // Holds the class records, which are allocated once and never freed, so pointers to them stay
    // valid for the whole run.
    std::map<int, Object::RTTI*> classes;
    // The same classes by ID, for the lookup that every object creation makes.
    std::vector<Object::RTTI*> byID;
    // The keys point into each record's className, so that string must not change after
    // registration.
    std::map<const char*, int, CStringLess> names;
    std::vector<ClassCallbacks>* callbacks = nullptr;
    // An exclusive limit, also used as the side of the derivation table; 0 means not set yet.
    unsigned maximumClassID = 0;
    DynamicBitSet registered;
    // A square table stored row by row: bit classID * maximumClassID + baseClassID is set when the
    // first class derives from the second.
    DynamicBitSet derivation;
};

ClassRegistry& Registry()
{
    // Allocated and never deleted, so it can be used by static initialisers and is still there for
    // destructors that run at exit.
    static ClassRegistry* registry = new ClassRegistry();
    return *registry;
}

// The registry's by-ID table as plain globals: every object creation looks its class up, and
// reaching the table through Registry() costs a guard check and a call each time.
Object::RTTI* const* gClassesByID = nullptr;
unsigned gClassesByIDCount = 0;

// The holder must be able to lock this mutex again: DeleteObject holds it while ~Object takes it
// for the erase.
inline Mutex& ObjectCreationMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

// Null until the first insert or InitializeAllClasses, and again after CallCleanupClasses, so
// readers test it first.
InstanceIDMap* gIDMap = nullptr;
int gLowestInstanceID = -10;
bool gDisableImmediateDestruction = false;

InstanceIDMap& IDMap()
{
    if (!gIDMap)
        gIDMap = new InstanceIDMap();
    return *gIDMap;
}

// Cached per thread: every main-thread lookup asks.
bool OnMainThread()
{
    // -1 means this thread has not asked yet; the answer cannot change during a thread's life.
    thread_local signed char cached = -1;
    if (cached < 0)
        cached = Thread::CurrentThreadIsMainThread() ? 1 : 0;
    return cached != 0;
}

// Only the main thread reads the map without the lock, so only a writer on the main thread can
// know that no lock-free reader is inside an old bucket array.
bool WriterMayFreeOldTables()
{
    return OnMainThread();
}

void InsertNoLock(Object* object)
{
    // The caller holds the creation mutex. Whether a replaced bucket array may be freed at once
    // depends on the writing thread.
    IDMap().Insert(object->GetInstanceID(), object, WriterMayFreeOldTables());
}

// For an ID whose hash the prefetch already computed.
void InsertHashedNoLock(Object* object, uint32_t hash)
{
    IDMap().Insert(object->GetInstanceID(), hash, object, WriterMayFreeOldTables());
}

const std::string& EmptyString()
{
    static const std::string* empty = new std::string();
    return *empty;
}

void LogRegistryError(const std::string& message)
{
    WriteLogEntry(message.c_str(), 0, kRegistrySourceFile, __LINE__, kMemoryError, 0, 0);
}
}

// Grows by one when a destructor really removes an entry; the generation below it grows when the
// whole map is dropped.
std::atomic<uint32_t> Object::s_IDMapErasures{0};
std::atomic<uint32_t> Object::s_IDMapGeneration{0};

Object::Object(MemLabelId label, ObjectCreationMode mode)
    : m_InstanceID(0), m_PersistenceFlags(0), m_MemLabel(label), m_ObjectFlags(0), m_ScriptingHandle(0),
      m_CachedScriptingObject(nullptr)
{
}

Object::~Object()
{
    if (m_InstanceID != 0 && gIDMap)
    {
        // A writer on another thread may be inserting, so the erase is serialised with it. An
        // object that was never registered (read on a loading thread) must not take out another
        // object's entry under the same ID.
        Mutex::AutoLock lock(ObjectCreationMutex());
        // Counted under the lock by a plain store: a locked add would wait for the stores before
        // it, the misses of freeing this object's members among them.
        if (gIDMap->EraseObject(m_InstanceID, this, WriterMayFreeOldTables()))
            s_IDMapErasures.store(s_IDMapErasures.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    // A cached wrapper means the handle is a pinned one. A handle without a cached wrapper is weak
    // and is released the other way.
    if (m_CachedScriptingObject)
        SetCachedScriptingObject(nullptr);
    else if (m_ScriptingHandle != 0)
        ReleaseWeakScriptingReference();
    m_InstanceID = 0;
}

// ---------------------------------------------------------------------------------------------
// Instance IDs

void LockObjectCreation() { ObjectCreationMutex().Lock(); }
void UnlockObjectCreation() { ObjectCreationMutex().Unlock(); }

void Object::AllocateAndAssignInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectCreationMutex());
    AllocateAndAssignInstanceIDNoLock(object);
}

void Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    // The first ID handed out is -12. These IDs stay negative and even, apart from the positive
    // ones that LoadObjectByInstanceID will read.
    gLowestInstanceID -= 2;
    object->m_InstanceID = gLowestInstanceID;
    InsertNoLock(object);
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectCreationMutex());
    RegisterInstanceIDNoLock(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    // The object must carry its ID already, since the map entry is made under it.
    InsertNoLock(object);
}

void ReserveInstanceIDs(size_t count)
{
    Mutex::AutoLock lock(ObjectCreationMutex());
    // Capped before it is narrowed to 32 bits, where a huge count could otherwise wrap round to a
    // small one.
    IDMap().Reserve(count > 0x3FFFFFFF ? 0x3FFFFFFFu : (uint32_t)count, WriterMayFreeOldTables());
}

void Object::ReserveLowInstanceIDs()
{
    // Moves the counter only downwards, so the next ID is -10002; a counter already below -9999
    // stays, because raising it would hand out IDs a second time.
    if (gLowestInstanceID >= -9999)
        gLowestInstanceID = -10000;
}

Object* Object::IDToPointer(int instanceID)
{
    if (!gIDMap)
        return nullptr;
    // Another thread could meet a bucket array being freed by a writer on the main thread, so it
    // has to go through the lock.
    if (!OnMainThread())
        return IDToPointerLocked(instanceID);
    return gIDMap->Find(instanceID);
}

Object* Object::IDToPointerLocked(int instanceID)
{
    Mutex::AutoLock lock(ObjectCreationMutex());
    // The map is tested again under the lock, because CallCleanupClasses deletes it while holding
    // the same lock.
    return gIDMap ? gIDMap->Find(instanceID) : nullptr;
}

void Object::ClearLoadedInstanceIDs(int* instanceIDs, int count)
{
    if (!gIDMap)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Loaded IDs become 0 and the rest keep their places: of 3, 8 and 5 with only 8 loaded, 3,
        // 0 and 5 remain. The lookup takes no lock, so this belongs on the main thread or under a
        // held one.
        if (gIDMap->Find(instanceIDs[i]))
            instanceIDs[i] = 0;
    }
}

int Object::FindObjectsOfType(int classID, std::vector<Object*>* result, bool sorted)
{
    if (!gIDMap)
        return 0;
    Mutex::AutoLock lock(ObjectCreationMutex());
    // Results are appended, so what the caller already had in the vector is neither removed nor
    // sorted. With a null result the matches are only counted.
    const size_t first = result ? result->size() : 0;
    int count = 0;
    gIDMap->ForEach([&](int, Object* object) {
        if (object && object->IsDerivedFrom(classID))
        {
            ++count;
            if (result)
                result->push_back(object);
        }
    });
    // The map gives no order of its own; sorting by ID makes the result repeatable.
    if (result && sorted)
    {
        std::sort(result->begin() + first, result->end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
    return count;
}

int Object::FindInstanceIDsOfType(int classID, std::vector<int>* result, bool sorted)
{
    if (!gIDMap)
        return 0;
    Mutex::AutoLock lock(ObjectCreationMutex());
    const size_t first = result ? result->size() : 0;
    int count = 0;
    gIDMap->ForEach([&](int instanceID, Object* object) {
        if (object && object->IsDerivedFrom(classID))
        {
            ++count;
            if (result)
                result->push_back(instanceID);
        }
    });
    if (result && sorted)
        std::sort(result->begin() + first, result->end());
    return count;
}

bool IsObjectAvailable(int instanceID)
{
    // A loaded object answers at once; for others the persistent manager is asked whether the
    // object is available, without reading it.
    if (Object::IDToPointer(instanceID))
        return true;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager && instanceID != 0 && manager->IsObjectAvailable(instanceID);
}

Object* LoadObjectByInstanceID(int instanceID)
{
    // Negative IDs are given to objects made at run time, which have no file to be read from.
    if (instanceID <= 0)
        return nullptr;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager ? manager->ReadObject(instanceID) : nullptr;
}

Object* InstanceIDToObjectThreadSafe(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The main thread may search without the lock and read directly; other threads take the locked
    // search and the threaded read.
    if (OnMainThread())
    {
        Object* object = Object::IDToPointer(instanceID);
        return object ? object : LoadObjectByInstanceID(instanceID);
    }
    if (Object* object = Object::IDToPointerLocked(instanceID))
        return object;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager ? manager->ReadObjectThreaded(instanceID) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Destruction

void DeleteObjectInternal(Object* object)
{
    if (!object)
        return;
    // Read before the destructor runs, because the label is a member of the object and is needed
    // afterwards to release its memory.
    MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    ReleaseWithLabel(object, label);
}

namespace
{
// How many entries ahead a walk over many objects starts fetching: far enough for a fetch from
// memory to arrive before the walk gets there (a walk that does little per entry looks further).
const size_t kFetchAhead = 8;
const size_t kFindAhead = 32;

uintptr_t AddressOf(const ObjectAndID& doomed) { return reinterpret_cast<uintptr_t>(doomed.object); }

enum AddressOrder
{
    kAscending,
    kDescending,
    kNoOrder,
};

AddressOrder AddressOrderOf(const std::vector<ObjectAndID>& list, uintptr_t& lowest)
{
    // Equal neighbours break neither order, and a list of none or one counts as ascending. The
    // lowest address is found in the same pass for the radix sort to subtract.
    bool ascending = true, descending = true;
    lowest = list.empty() ? 0 : AddressOf(list[0]);
    for (size_t i = 1; i < list.size(); ++i)
    {
        const uintptr_t address = AddressOf(list[i]);
        lowest = std::min(lowest, address);
        ascending = ascending && AddressOf(list[i - 1]) <= address;
        descending = descending && AddressOf(list[i - 1]) >= address;
    }
    return ascending ? kAscending : descending ? kDescending : kNoOrder;
}

// A radix sort of the address bits in which the objects differ, in digits of kDigitBits: a few
// passes over the list where a comparison sort would take some twenty.
void RadixSortByAddress(std::vector<ObjectAndID>& list, uintptr_t lowest)
{
    enum { kDigitBits = 11, kDigits = 1 << kDigitBits };
    uintptr_t differing = 0;
    for (const ObjectAndID& doomed : list)
        differing |= AddressOf(doomed) - lowest;
    // All addresses are equal, so there is nothing to sort; the bit counts below are also
    // undefined for 0.
    if (differing == 0)
        return;
    const int endBit = 64 - __builtin_clzll(differing);
    std::vector<ObjectAndID> sorted(list.size());
    std::vector<size_t> starts(kDigits);
    // Starts at the lowest bit in which any offset differs, which skips the zero bits of
    // alignment. Offsets that differ in bits 4 to 19 take two passes, at shifts 4 and 15.
    for (int shift = __builtin_ctzll(differing); shift < endBit; shift += kDigitBits)
    {
        std::fill(starts.begin(), starts.end(), 0);
        for (const ObjectAndID& doomed : list)
            ++starts[((AddressOf(doomed) - lowest) >> shift) & (kDigits - 1)];
        // Turns the counts into start positions: counts of 2, 0 and 3 become 0, 2 and 2.
        size_t start = 0;
        for (size_t& count : starts)
            start += std::exchange(count, start);
        // Walking forwards keeps entries with equal digits in their order, and the later passes
        // rely on that to preserve the work of the earlier ones.
        for (const ObjectAndID& doomed : list)
            sorted[starts[((AddressOf(doomed) - lowest) >> shift) & (kDigits - 1)]++] = doomed;
        // After each pass the result is back in the list, whether the number of passes is odd or
        // even.
        list.swap(sorted);
    }
}

// A list already in order, or in reverse order, costs one pass: the free lists hand blocks back
// last freed first, so objects made again after an in-order destroy lie in reverse order.
void SortByAddress(std::vector<ObjectAndID>& list)
{
    // Below this size, clearing and summing 2048 counters per pass costs more than a comparison
    // sort saves.
    const size_t kSmallList = 256;
    uintptr_t lowest = 0;
    const AddressOrder order = AddressOrderOf(list, lowest);
    if (order == kAscending)
        return;
    if (order == kDescending)
        return std::reverse(list.begin(), list.end());
    if (list.size() >= kSmallList)
        return RadixSortByAddress(list, lowest);
    std::sort(list.begin(), list.end(), [](const ObjectAndID& a, const ObjectAndID& b) { return a.object < b.object; });
}

// IDs without a live object are left out. The caller has made sure that the map exists.
std::vector<ObjectAndID> LiveObjectsOf(const std::vector<int>& instanceIDs)
{
    std::vector<ObjectAndID> live;
    live.reserve(instanceIDs.size());
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        if (i + kFindAhead < instanceIDs.size())
            gIDMap->PrefetchBucket(instanceIDs[i + kFindAhead]);
        if (Object* object = gIDMap->Find(instanceIDs[i]))
            live.push_back({object, instanceIDs[i]});
    }
    return live;
}
} // namespace

void DeleteObjectsInternal(std::vector<ObjectAndID>& objects)
{
    if (!gIDMap)
        return;
    // Reorders the caller's list, so that the walk goes through memory in one direction.
    SortByAddress(objects);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (i + kFetchAhead < objects.size())
        {
            const ObjectAndID& ahead = objects[i + kFetchAhead];
            gIDMap->PrefetchBucket(ahead.instanceID);
            // The object ahead may already have been destroyed by an earlier destructor; a
            // prefetch only hints at an address and does not fault on a dead one.
            __builtin_prefetch(ahead.object, 1);
        }
        // A destructor may have destroyed objects of the list: only a still registered one goes.
        if (gIDMap->Find(objects[i].instanceID) == objects[i].object)
            DeleteObjectInternal(objects[i].object);
    }
}

void DeleteObjectsInternal(const std::vector<int>& instanceIDs)
{
    if (!gIDMap)
        return;
    std::vector<ObjectAndID> live = LiveObjectsOf(instanceIDs);
    DeleteObjectsInternal(live);
}

void DeleteObject(Object* object)
{
    if (!object)
        return;
    // Held for the whole deletion, with the destructor's own lock nested inside. Unlike
    // DestroyOneObject, this leaves the object's stored form alone.
    Mutex::AutoLock lock(ObjectCreationMutex());
    DeleteObjectInternal(object);
}

void DestroyOneObject(Object* object)
{
    if (!object)
        return;
    // The object leaves its file while it still has its ID, and before the mutex is taken. The
    // flag is cleared even when there is no persistent manager.
    if (object->IsPersistent())
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
        object->SetIsPersistent(false);
    }
    Mutex::AutoLock lock(ObjectCreationMutex());
    DeleteObjectInternal(object);
}

void SetDisableImmediateDestruction(bool disable) { gDisableImmediateDestruction = disable; }
// The flag is for callers to ask about; the destroying functions above do not check it.
bool GetDisableImmediateDestruction() { return gDisableImmediateDestruction; }

// ---------------------------------------------------------------------------------------------
// Managed wrapper

void Object::SetCachedScriptingObject(ScriptingObjectPtr wrapper)
{
    const ScriptingHandleFunctions& handles = GetScriptingHandleFunctions();
    // A handle already held is overwritten and not freed, so there must be none;
    // MakeScriptingReferenceStrong frees its weak handle first.
    if (wrapper)
    {
        m_ScriptingHandle = handles.newPinnedHandle(wrapper);
        m_CachedScriptingObject = wrapper;
        return;
    }
    // A weak handle has no cached wrapper and so is not touched here;
    // ReleaseWeakScriptingReference deals with it.
    if (!m_CachedScriptingObject)
        return;
    // The wrapper's native pointer is cleared while the pinned handle still keeps the wrapper
    // alive.
    handles.clearNativeObject(m_CachedScriptingObject);
    handles.freeHandle(m_ScriptingHandle);
    m_ScriptingHandle = 0;
    m_CachedScriptingObject = nullptr;
}

void Object::MakeScriptingReferenceWeak()
{
    if (m_ScriptingHandle == 0)
        return;
    const ScriptingHandleFunctions& handles = GetScriptingHandleFunctions();
    ScriptingObjectPtr target = handles.getTarget(m_ScriptingHandle);
    // Made before the old handle is freed, or the wrapper could be collected in between.
    uint32_t weak = handles.newWeakHandle(target);
    // The wrapper keeps its native pointer: the object still lives, only the wrapper may now be
    // collected.
    handles.freeHandle(m_ScriptingHandle);
    m_ScriptingHandle = weak;
    m_CachedScriptingObject = nullptr;
}

void Object::ReleaseWeakScriptingReference()
{
    const ScriptingHandleFunctions& handles = GetScriptingHandleFunctions();
    // The target is null once the wrapper has been collected; then only the handle is left to
    // free.
    if (ScriptingObjectPtr target = handles.getTarget(m_ScriptingHandle))
        handles.clearNativeObject(target);
    handles.freeHandle(m_ScriptingHandle);
    m_ScriptingHandle = 0;
}

bool Object::MakeScriptingReferenceStrong()
{
    if (m_ScriptingHandle == 0)
        return false;
    const ScriptingHandleFunctions& handles = GetScriptingHandleFunctions();
    ScriptingObjectPtr target = handles.getTarget(m_ScriptingHandle);
    handles.freeHandle(m_ScriptingHandle);
    m_ScriptingHandle = 0;
    m_CachedScriptingObject = nullptr;
    // The wrapper has been collected and the object now holds no handle at all, so the caller has
    // to supply a new wrapper.
    if (!target)
        return false;
    SetCachedScriptingObject(target);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Class registry

void RegisterMaximumClassID(unsigned count)
{
    // One more than the highest class ID, not that ID itself.
    Registry().maximumClassID = count;
}

void Object::RegisterClassCallbacks(int classID, ClassCallback* registerClass, ClassCallback* initialize,
                                    ClassCallback* cleanup)
{
    if (classID < 0)
        return;
    ClassRegistry& registry = Registry();
    if (!registry.callbacks)
        registry.callbacks = new std::vector<ClassCallbacks>();
    std::vector<ClassCallbacks>& callbacks = *registry.callbacks;
    // The vector is indexed by class ID, so callbacks later run in ID order whatever order they
    // were registered in.
    if (callbacks.size() < static_cast<size_t>(classID) + 1)
        callbacks.resize(classID + 1);
    ClassCallbacks& entry = callbacks[classID];
    // A clash is logged, and then the later registration replaces the earlier one.
    if (entry.registerClass || entry.initialize || entry.cleanup)
        LogRegistryError(Format("ClassID: %d is already registered. ClassID's have to be unique", classID));
    entry.registerClass = registerClass;
    entry.initialize = initialize;
    entry.cleanup = cleanup;
}

void Object::RegisterClass(int classID, int baseClassID, const char* name, int size, FactoryFunction* factory,
                           bool isAbstract)
{
    ClassRegistry& registry = Registry();
    // The first registration under an ID stands and a repeat changes nothing, so the registering
    // callbacks can be run again.
    if (registry.classes.count(classID))
        return;
    RTTI* rtti = new RTTI();
    std::map<int, RTTI*>::iterator base = registry.classes.find(baseClassID);
    // A base must be registered before its derived classes: one not found leaves a null base, and
    // registering it later does not mend the link.
    rtti->base = base != registry.classes.end() ? base->second : nullptr;
    rtti->factory = factory;
    rtti->classID = classID;
    rtti->className = name;
    rtti->size = size;
    rtti->isAbstract = isAbstract;
    registry.classes[classID] = rtti;
    registry.names[rtti->className.c_str()] = classID;
    if (classID >= 0 && classID < kClassIDsByIndex)
    {
        if (registry.byID.size() <= static_cast<size_t>(classID))
            registry.byID.resize(static_cast<size_t>(classID) + 1, nullptr);
        registry.byID[classID] = rtti;
        // Growing the vector may move its storage, so the global pointer and count are refreshed
        // after every registration that touches it.
        gClassesByID = registry.byID.data();
        gClassesByIDCount = static_cast<unsigned>(registry.byID.size());
    }
}

void Object::RegisterObjectClass()
{
    // The root has no base, as no class is found under -1, and no factory, so Produce returns null
    // for it.
    RegisterClass(ClassID(Object), -1, "Object", sizeof(Object), nullptr, true);
}

void Object::InitializeAllClasses()
{
    ClassRegistry& registry = Registry();
    IDMap();
    if (!registry.callbacks)
        return;

    // The loop walks the vector itself, so a registering callback must not add entries to it.
    for (const ClassCallbacks& entry : *registry.callbacks)
    {
        if (entry.registerClass)
            entry.registerClass();
    }

    const unsigned needed = registry.classes.empty() ? 0 : registry.classes.rbegin()->first + 1;
    // Too low a limit is only reported. Classes at or past it are skipped below, so
    // IsDerivedFromClassID answers false for them.
    if (registry.maximumClassID != 0 && registry.maximumClassID < needed)
        LogRegistryError("Predefined maximum classID is too low. Please change RegisterMaximumClassID in "
                         "RegisterAllClasses.cpp to the highest possible classID used in a player + 1.");
    if (registry.maximumClassID == 0)
        registry.maximumClassID = needed;

    const unsigned maximum = registry.maximumClassID;
    registry.derivation.clear();
    registry.derivation.resize(maximum * maximum, false);
    registry.registered.clear();
    registry.registered.resize(maximum, false);
    for (const auto& [classID, rtti] : registry.classes)
    {
        if (classID < 0 || static_cast<unsigned>(classID) >= maximum)
            continue;
        registry.registered.set(classID);
        // Starts from the class itself, so every class within the limit counts as derived from
        // itself.
        for (const RTTI* base = rtti; base; base = base->base)
        {
            // With a maximum of 100, class 20 with base 5 sets bits 2020 and 2005.
            if (base->classID >= 0 && static_cast<unsigned>(base->classID) < maximum)
                registry.derivation.set(classID * maximum + base->classID);
        }
    }
}

void Object::CallInitializeClasses()
{
    ClassRegistry& registry = Registry();
    if (!registry.callbacks)
        return;
    // Goes by index and asks the size each time, so an initialiser may register further callbacks.
    for (size_t i = 0; i < registry.callbacks->size(); ++i)
    {
        if (ClassCallback* initialize = (*registry.callbacks)[i].initialize)
            initialize();
    }
}

void Object::CallCleanupClasses()
{
    ClassRegistry& registry = Registry();
    if (registry.callbacks)
    {
        for (size_t i = 0; i < registry.callbacks->size(); ++i)
        {
            if (ClassCallback* cleanup = (*registry.callbacks)[i].cleanup)
                cleanup();
        }
    }
    // With the callbacks gone, InitializeAllClasses registers nothing until some are registered
    // again.
    delete registry.callbacks;
    registry.callbacks = nullptr;
    Mutex::AutoLock lock(ObjectCreationMutex());
    // Only the map goes, not the objects in it; a destructor that runs later finds it null and
    // skips the erase.
    delete gIDMap;
    gIDMap = nullptr;
    s_IDMapGeneration.fetch_add(1, std::memory_order_relaxed);
}

Object* Object::Produce(int classID, int instanceID, MemLabelId label, ObjectCreationMode mode)
{
    // Fetches the bucket early, so that it can arrive while the factory runs; the hash is kept for
    // the insert.
    const uint32_t hash = instanceID != 0 ? IDMap().Prefetch(instanceID) : 0;
    RTTI* rtti = ClassIDToRTTI(classID);
    // Unknown classes and those without a factory yield null before anything is allocated.
    if (!rtti || !rtti->factory)
        return nullptr;
    Object* object = rtti->factory(label, mode);
    if (!object)
        return nullptr;

    // A given ID is entered in the map only in the two default modes; in other modes the object
    // just carries it, and RegisterInstanceID can enter it later. With ID 0 the object gets a new
    // ID and is registered in every mode.
    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        if (mode == kCreateObjectDefault)
        {
            Mutex::AutoLock lock(ObjectCreationMutex());
            InsertHashedNoLock(object, hash);
        }
        else if (mode == kCreateObjectDefaultNoLock)
            InsertHashedNoLock(object, hash);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);
    return object;
}

Object::RTTI* Object::ClassIDToRTTI(int classID)
{
    // The cast turns a negative ID into a very large number, so one comparison rejects both ends.
    if (static_cast<unsigned>(classID) < gClassesByIDCount)
        return gClassesByID[classID];
    // IDs in this range are always put in the table, so one past its end is not registered and the
    // map need not be searched.
    if (classID >= 0 && classID < kClassIDsByIndex)
        return nullptr;
    ClassRegistry& registry = Registry();
    std::map<int, RTTI*>::iterator found = registry.classes.find(classID);
    return found != registry.classes.end() ? found->second : nullptr;
}

int Object::GetSuperClassID(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    // 0 is the answer both for an unknown class and for one without a base.
    return rtti && rtti->base ? rtti->base->classID : 0;
}

const std::string& Object::ClassIDToString(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    return rtti ? rtti->className : EmptyString();
}

int Object::StringToClassID(const char* name)
{
    // A null name and an unknown one both give -1; the match is exact, including case.
    if (!name)
        return -1;
    ClassRegistry& registry = Registry();
    std::map<const char*, int, CStringLess>::iterator found = registry.names.find(name);
    return found != registry.names.end() ? found->second : -1;
}

bool Object::IsDerivedFromClassID(int classID, int baseClassID)
{
    const ClassRegistry& registry = Registry();
    const unsigned maximum = registry.maximumClassID;
    // Before InitializeAllClasses has built the table it is empty, and the answer is false even
    // for a class and itself.
    if (classID < 0 || baseClassID < 0 || static_cast<unsigned>(classID) >= maximum ||
        static_cast<unsigned>(baseClassID) >= maximum || registry.derivation.size() == 0)
        return false;
    return registry.derivation.test(classID * maximum + baseClassID);
}

void Object::FindAllDerivedClasses(int classID, std::vector<int>& result, bool onlyNonAbstract)
{
    for (const auto& [derivedID, rtti] : Registry().classes)
    {
        // The class itself passes this test, so it is in the result too unless it is abstract and
        // those are left out. IDs are appended in ascending order.
        if (!IsDerivedFromClassID(derivedID, classID))
            continue;
        if (onlyNonAbstract && rtti->isAbstract)
            continue;
        result.push_back(derivedID);
    }
}

bool Object::IsClassRegistered(int classID)
{
    // Asks the class records and not the bit set, so a class counts as soon as RegisterClass has
    // run.
    return ClassIDToRTTI(classID) != nullptr;
}

int Object::GetMaximumClassID()
{
    // The limit is exclusive, and is 0 until RegisterMaximumClassID or InitializeAllClasses sets
    // it.
    return static_cast<int>(Registry().maximumClassID);
}
