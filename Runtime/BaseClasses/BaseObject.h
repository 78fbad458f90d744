#pragma once
// Object: the root of every engine object, its instance ID and the class registry.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemLabels.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ScriptingHandles.h"
#include "Runtime/Serialize/SerializeTraits.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeTransfer;

enum ObjectCreationMode
{
    // Instance-ID work takes the object-creation mutex.
    kCreateObjectDefault = 0,
    // On a loading thread: an object given an instance ID stays out of the map until integrated.
    kCreateObjectFromNonMainThread = 1,
    // The caller holds the object-creation mutex.
    kCreateObjectDefaultNoLock = 2,
};

enum HideFlags
{
    kHideInHierarchy = 1,
    kHideInspector = 2,
    kDontSave = 4,
    kNotEditable = 8,
    kHideFlagsMask = 15,
};

class Object
{
public:
    typedef Object* FactoryFunction(MemLabelId label, ObjectCreationMode mode);
    typedef void ClassCallback();

    struct RTTI
    {
        RTTI* base;
        FactoryFunction* factory;
        int classID;
        std::string className;
        int size;
        bool isAbstract;
    };

    Object(MemLabelId label, ObjectCreationMode mode);

    // Identity and flags.
    int GetInstanceID() const { return m_InstanceID; }
    bool IsPersistent() const { return (m_PersistenceFlags & 1) != 0; }
    void SetIsPersistent(bool persistent)
    {
        m_PersistenceFlags = static_cast<uint8_t>(persistent ? (m_PersistenceFlags | 1) : (m_PersistenceFlags & ~1));
    }
    int GetHideFlags() const { return m_ObjectFlags & kHideFlagsMask; }
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    // Bits 4-11 of the object flags belong to the unloading of unused assets.
    int GetMarkingBits() const { return (m_ObjectFlags >> 4) & 0xFF; }
    void SetMarkingBits(int bits) { m_ObjectFlags = static_cast<uint16_t>((m_ObjectFlags & 0xF00F) | ((bits & 0xFF) << 4)); }

    virtual ~Object();
    virtual void AwakeFromLoad(int awakeMode) {}
    // Objects that carry physics-kit collision data build it right after they are read.
    virtual void CookCollisionMeshes() {}
    // Right after a read on the loading thread, before integration.
    virtual void FinishLoadingThreadRead() {}
    virtual bool PrepareAfterLoad() { return true; }
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ResetAfterAttach() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual void ClearHideFlagsAndLinks() { m_ObjectFlags &= ~kHideFlagsMask; }
    virtual bool IgnoreInUnusedAssetScan() const { return false; }
    virtual int GetClassIDVirtual() const { return ClassID(Object); }
    virtual void SetHideFlags(int flags)
    {
        m_ObjectFlags = static_cast<uint16_t>((m_ObjectFlags & ~kHideFlagsMask) | (flags & kHideFlagsMask));
    }
    virtual int GetRuntimeMemorySize() const { return 0; }
    virtual bool IsScriptComponent() const { return false; }
    virtual void TransferVirtual(BinaryWriteTransfer& transfer) {}
    virtual void TransferVirtual(BinaryReadTransfer& transfer) {}
    virtual void TransferVirtual(ReferenceRemapTransfer& transfer) {}
    virtual void TransferVirtual(TypeTreeTransfer& transfer) {}

    int GetClassID() const { return GetClassIDVirtual(); }
    const std::string& GetClassName() const { return ClassIDToString(GetClassID()); }
    bool IsDerivedFrom(int classID) const { return IsDerivedFromClassID(GetClassID(), classID); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) {}

    // Static facts of the class, read by the registration and reference macros.
    static const char* GetClassStringStatic() { return "Object"; }
    static int GetClassIDStatic() { return ClassID(Object); }
    static bool IsAbstract() { return true; }
    static void RegisterClass() { RegisterObjectClass(); }

    // Instance IDs.
    static void AllocateAndAssignInstanceID(Object* object);
    static void AllocateAndAssignInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    static void InsertIntoInstanceIDMap(Object* object) { RegisterInstanceIDNoLock(object); }
    static void ReserveLowInstanceIDs();
    static Object* IDToPointer(int instanceID);
    static Object* IDToPointerLocked(int instanceID);
    // An object stays in the instance-ID map from its registration to its destruction. These
    // count the map's erasures and its deletions: an object found registered is still registered
    // while the erasure count stands, and was registered in the map of the generation it was
    // found in until that map goes.
    static uint32_t GetIDMapErasureCount() { return s_IDMapErasures.load(std::memory_order_relaxed); }
    static uint32_t GetIDMapGeneration() { return s_IDMapGeneration.load(std::memory_order_relaxed); }
    static void ClearLoadedInstanceIDs(int* instanceIDs, int count);
    static int FindObjectsOfType(int classID, std::vector<Object*>* result, bool sorted = false);
    static int FindInstanceIDsOfType(int classID, std::vector<int>* result, bool sorted = false);
    // The ID of an object read on a loading thread; registered later.
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    // Class registry.
    static void RegisterClassCallbacks(int classID, ClassCallback* registerClass, ClassCallback* initialize,
                                       ClassCallback* cleanup);
    static void RegisterClass(int classID, int baseClassID, const char* name, int size, FactoryFunction* factory,
                              bool isAbstract);
    static void RegisterObjectClass();
    static void InitializeAllClasses();
    static void CallInitializeClasses();
    static void CallCleanupClasses();
    static Object* Produce(int classID, int instanceID, MemLabelId label, ObjectCreationMode mode);
    static RTTI* ClassIDToRTTI(int classID);
    static int GetSuperClassID(int classID);
    static const std::string& ClassIDToString(int classID);
    static int StringToClassID(const char* name);
    static int StringToClassIDStr(const std::string& name) { return StringToClassID(name.c_str()); }
    static bool IsDerivedFromClassID(int classID, int baseClassID);
    static void FindAllDerivedClasses(int classID, std::vector<int>& result, bool onlyNonAbstract);
    static bool IsClassRegistered(int classID);
    static int GetMaximumClassID();

    // The managed wrapper.
    void SetCachedScriptingObject(ScriptingObjectPtr wrapper);
    ScriptingObjectPtr GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    uint32_t GetScriptingHandle() const { return m_ScriptingHandle; }
    void MakeScriptingReferenceWeak();
    bool MakeScriptingReferenceStrong();

private:
    // A destroyed object disconnects a wrapper it only holds weakly.
    void ReleaseWeakScriptingReference();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    static std::atomic<uint32_t> s_IDMapErasures;
    static std::atomic<uint32_t> s_IDMapGeneration;

    int32_t m_InstanceID;
    uint8_t m_PersistenceFlags;
    MemLabelId m_MemLabel;
    uint16_t m_ObjectFlags;
    uint32_t m_ScriptingHandle;
    ScriptingObjectPtr m_CachedScriptingObject;
};

// Sets the registry's bound; call before Object::InitializeAllClasses.
void RegisterMaximumClassID(unsigned count);

// The object-creation mutex over the instance-ID map.
void LockObjectCreation();
void UnlockObjectCreation();

bool IsObjectAvailable(int instanceID);
Object* LoadObjectByInstanceID(int instanceID);
Object* InstanceIDToObjectThreadSafe(int instanceID);

void DeleteObjectInternal(Object* object);
// A live object and its instance ID, as a list of objects to delete holds them: the ID tells
// whether the object is still there when its turn comes.
struct ObjectAndID
{
    Object* object;
    int instanceID;
};
// DeleteObjectInternal for each object of the list (each live when the call starts), except one
// that a deletion before it took along. The caller holds the object-creation lock or is alone.
// The objects go in address order, whatever the order of the list (which this reorders):
// objects and their members' blocks were mostly allocated in the order they were made, so each
// is then walked in memory order, where an order of their own (a level's objects, found through
// the instance-ID map) would meet every one cold.
void DeleteObjectsInternal(std::vector<ObjectAndID>& objects);
// The same for the live objects of the instance IDs; an ID of no live object is skipped.
void DeleteObjectsInternal(const std::vector<int>& instanceIDs);
void DeleteObject(Object* object);
void DestroyOneObject(Object* object);

void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();

// The per-class entry point of the registration list.
template<class T>
int RegisterClass()
{
    Object::RegisterClassCallbacks(T::GetClassIDStatic(), &T::RegisterClass, nullptr, nullptr);
    return T::GetClassIDStatic();
}

// The same for a class with InitializeClass and CleanupClass.
template<class T>
int RegisterClassWithCallbacks()
{
    Object::RegisterClassCallbacks(T::GetClassIDStatic(), &T::RegisterClass, &T::InitializeClass, &T::CleanupClass);
    return T::GetClassIDStatic();
}

// The object when it derives from T, else null.
template<class T>
T* ObjectCast(Object* object)
{
    return object && object->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(object) : nullptr;
}

// The class declaration macros come after Object so that they can name it.
#include "Runtime/BaseClasses/ObjectDefines.h"
