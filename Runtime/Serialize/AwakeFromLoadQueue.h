#pragma once

#include <cstddef>
#include <vector>

class Object;

// Objects that become live together are woken in a fixed order of kinds:
// other objects, rigid bodies, game objects and components, scripts last.
class LoadAwakeQueue
{
public:
    enum QueueKind
    {
        kOtherObjects = 0,
        kRigidbodies,
        kGameObjectsAndComponents,
        kScriptComponents,
        kQueueCount
    };

    struct Item
    {
        int instanceID;
        int classID;
    };

    void Reserve(size_t count);
    // Room in one queue only, for callers that know which kinds they fill.
    void Reserve(QueueKind kind, size_t count) { m_Queues[kind].reserve(count); }
    void Add(Object& object);
    void AwakeAll(int awakeMode);
    void SortAndAwakeAll(int awakeMode);
    // The after-load repair of every queued object, before any is woken.
    void CheckConsistencyAll();

    static QueueKind KindForClassID(int classID);
    const std::vector<Item>& GetQueue(QueueKind kind) const { return m_Queues[kind]; }

private:
    void AwakeQueue(std::vector<Item>& queue, int awakeMode);

    std::vector<Item> m_Queues[kQueueCount];
};
