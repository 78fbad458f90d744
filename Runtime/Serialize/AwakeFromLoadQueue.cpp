/*
 * Keeps objects that load together as instance IDs in one queue per kind and wakes them queue by
 * queue. Every pass looks the object up again by ID, so no pointer is held in between. No pass
 * empties a queue, so CheckConsistencyAll can run before an awake pass over the same items.
 */
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
const int kGameObjectClassID = 1;
const int kComponentClassID = 2;
const int kRigidbodyClassID = 54;
const int kMonoBehaviourClassID = 114;

Object* ResolveItem(int instanceID)
{
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    return LoadObjectByInstanceID(instanceID);
}
}

LoadAwakeQueue::QueueKind LoadAwakeQueue::KindForClassID(int classID)
{
    // The exact IDs come before the derivation test, which would otherwise take any of them that
    // derives from the component class.
    if (classID == kMonoBehaviourClassID)
        return kScriptComponents;
    if (classID == kRigidbodyClassID)
        return kRigidbodies;
    if (classID == kGameObjectClassID || Object::IsDerivedFromClassID(classID, kComponentClassID))
        return kGameObjectsAndComponents;
    return kOtherObjects;
}

void LoadAwakeQueue::Reserve(size_t count)
{
    for (std::vector<Item>& queue : m_Queues)
        queue.reserve(count);
}

void LoadAwakeQueue::Add(Object& object)
{
    Item item = { object.GetInstanceID(), object.GetClassIDVirtual() };
    m_Queues[KindForClassID(item.classID)].push_back(item);
}

void LoadAwakeQueue::AwakeQueue(std::vector<Item>& queue, int awakeMode)
{
    for (const Item& item : queue)
    {
        if (Object* object = ResolveItem(item.instanceID))
            object->AwakeFromLoad(awakeMode);
    }
}

void LoadAwakeQueue::AwakeAll(int awakeMode)
{
    for (std::vector<Item>& queue : m_Queues)
        AwakeQueue(queue, awakeMode);
}

void LoadAwakeQueue::SortAndAwakeAll(int awakeMode)
{
    // Sorting stays within a queue, so a rigid body with ID 9 still wakes before a script with ID
    // 5.
    for (std::vector<Item>& queue : m_Queues)
    {
        std::sort(queue.begin(), queue.end(), [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
        AwakeQueue(queue, awakeMode);
    }
}

void LoadAwakeQueue::CheckConsistencyAll()
{
    for (std::vector<Item>& queue : m_Queues)
    {
        for (const Item& item : queue)
        {
            // Items that are not live are skipped here, not loaded.
            if (Object* object = Object::IDToPointer(item.instanceID))
                object->CheckConsistency();
        }
    }
}
