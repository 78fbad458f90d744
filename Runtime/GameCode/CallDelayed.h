#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/MemoryPool.h"

class Object;

enum DelayedCallMode
{
    kDelayedCallFixedStep = 1 << 0,
    kDelayedCallFrameUpdate = 1 << 1,
    kDelayedCallFrameStart = 1 << 2,
    kDelayedCallNextFrame = 1 << 3,
    kDelayedCallAfterLoad = 1 << 4,
    kDelayedCallFrameEnd = 1 << 5
};

// The call set's tree nodes come from one pool per node type, alive until process exit.
template<class T>
class DelayedCallNodeAllocator
{
public:
    typedef T value_type;

    DelayedCallNodeAllocator() = default;
    template<class U>
    DelayedCallNodeAllocator(const DelayedCallNodeAllocator<U>&) {}

    T* allocate(size_t count)
    {
        if (count != 1)
            return static_cast<T*>(::operator new(count * sizeof(T)));
        return static_cast<T*>(Pool().Allocate(sizeof(T)));
    }
    void deallocate(T* element, size_t count)
    {
        if (count != 1)
            ::operator delete(element);
        else
            Pool().Deallocate(element);
    }
    template<class U>
    bool operator==(const DelayedCallNodeAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const DelayedCallNodeAllocator<U>&) const { return false; }

private:
    static MemoryPool& Pool()
    {
        static MemoryPool pool(false, "mempoolalloc", sizeof(T), 0x8000, kMemPoolAlloc);
        return pool;
    }
};

typedef void DelayedCallback(Object* object, void* userData);
typedef void CleanupUserData(void* userData);
typedef bool CompareUserData(void* lhs, void* rhs);

class DelayedCallManager : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(DelayedCallManager, GlobalGameManager)

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    void CallDelayed(DelayedCallback* callback, int objectInstanceID, float delay, void* userData,
                     float repeatRate, CleanupUserData* cleanup, int mode);
    void Update(int modeMask);

    void CancelCallDelayed(int objectInstanceID, DelayedCallback* callback, CompareUserData* compare,
                           void* userData);
    void CancelCallDelayedEither(int objectInstanceID, DelayedCallback* callbackA, DelayedCallback* callbackB);
    // One walk of the queue for two kinds of call, each with its own user-data test (null: any).
    void CancelCallDelayedEither(int objectInstanceID, DelayedCallback* callbackA, CompareUserData* compareA,
                                 DelayedCallback* callbackB, CompareUserData* compareB, void* userData);
    void CancelAllCallDelayed(int objectInstanceID);

    size_t GetCallCount() const { return m_CallObjects.size(); }

private:
    struct Callback;
    typedef std::multiset<Callback, std::less<Callback>, DelayedCallNodeAllocator<Callback>> Container;
    typedef std::vector<Container::iterator> CallList;

    struct Callback
    {
        float time;
        int frame;
        float repeatRate;
        int objectInstanceID;
        int mode;
        int timeStamp;
        // Where the object's call list holds this call (not part of its order).
        mutable uint32_t listIndex;
        void* userData;
        DelayedCallback* call;
        CleanupUserData* cleanup;
        // Insertion order: calls due at one time stay in the order they were queued, so the
        // queue's order is that of (time, sequence).
        uint64_t sequence;
        mutable CallList* list;

        friend bool operator<(const Callback& lhs, const Callback& rhs) { return lhs.time < rhs.time; }
    };

    Container m_CallObjects;
    // The node of the call removed last, kept for the next insertion: a coroutine's step queues
    // its next one right after its call left the queue.
    Container::node_type m_SpareNode;
    Container::iterator m_NextIterator;
    int m_TimeStamp;
    // Insertions and removals so far: a cancel tells from it whether a clean-up changed the queue.
    unsigned m_Changes;
    uint64_t m_NextSequence;
    // Each object's calls in the queue, in no order: a cancel for one object visits only its
    // calls instead of the whole queue, which holds every other script's waiting coroutines.
    // Emptied lists stay (a coroutine's next step is queued right after its call left the
    // queue) until there are many.
    std::unordered_map<int, CallList> m_CallsOfObject;
    size_t m_EmptyCallLists;
    // The list used last.
    int m_LastListObject;
    CallList* m_LastList;
    size_t m_CallsWithoutOrderedTime;

    CallList& CallsOf(int objectInstanceID);
    // Fills in the call's place in the queue and queues it.
    Container::iterator Insert(Callback& call);
    void Erase(Container::iterator it);
    void ForgetEmptyCallLists();
    // Erase keeping the running update's traversal valid; then release the user data.
    void RemoveCall(Container::iterator it);
    template<class Predicate> void RemoveCallsIf(Predicate predicate);
    // RemoveCallsIf for a predicate that only matches calls of the object.
    template<class Predicate> void RemoveCallsOfObjectIf(int objectInstanceID, Predicate predicate);
    // The object's calls in queue order; false when they are too many for the buffer or some
    // call's time is not a number (the queue's order is then not that of the times).
    static const size_t kOrderedCallsLimit = 16;
    bool OrderedCallsOf(int objectInstanceID, Container::iterator* ordered, size_t& count) const;
};

DelayedCallManager& GetDelayedCallManager();

// Schedules on the manager of slot 9. The call is bound to the object's instance ID
// and dropped, with its clean-up, once the object is gone.
void CallDelayed(DelayedCallback* callback, PPtr<Object> object, float delay = -1.0f, void* userData = nullptr,
                 float repeatRate = 0.0f, CleanupUserData* cleanup = nullptr,
                 int mode = kDelayedCallFixedStep | kDelayedCallFrameUpdate);
void CallDelayed(DelayedCallback* callback, int objectInstanceID, float delay = -1.0f, void* userData = nullptr,
                 float repeatRate = 0.0f, CleanupUserData* cleanup = nullptr,
                 int mode = kDelayedCallFixedStep | kDelayedCallFrameUpdate);
