#pragma once
// Unloading of loaded objects that nothing in use reaches: marks from the roots (scene
// objects, managers, asset bundles, DontSave objects and, on request, what live managed
// wrappers hold) through object references, then deletes what stayed unmarked.

#include <cstdint>
#include <vector>

#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

class GameObject;
class Object;

// The object's collector bits.
enum UnloadMarkBits
{
    kUnloadQueued = 1,
    kUnloadMarked = 2,
    kUnloadScriptInstanceCollected = 4,
    kUnloadHeldByManaged = 8
};

// Meets every reference of the objects it scans and queues the live ones not seen yet.
class GarbageCollector : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int instanceID, int metaFlags) override;
    virtual ~GarbageCollector() = default;

    std::vector<Object*> m_Pending;
    Object* m_Scanning = nullptr;
};

void GarbageCollectSharedAssets(bool includeManagedReferences);
// A full collection of the managed heap, when the runtime runs.
void CollectManagedHeap();

void MarkObject(GarbageCollector& collector, Object& object);
void MarkRootsAndPropagate(GarbageCollector& collector, const std::vector<Object*>& objects, bool rootPass);
void UnloadUnmarkedObjects(const std::vector<int>& instanceIDs, int classID);
void UnloadGameObjectWithComponents(GameObject& go);
void DumpUnloadOverview();

uint64_t GetUnloadTimeStamp();
float GetElapsedSecondsSince(uint64_t startStamp);
