/*
 * Queues callbacks for an object's instance ID and runs them when they are due. Each queued call
 * sits in a multiset sorted by due time and also in a list kept for its object; the two point at
 * each other, so Insert and Erase have to change both together. Update walks the multiset from the
 * earliest call, while cancels start from the object's list. Callbacks and clean-ups may queue or
 * cancel calls themselves: m_NextIterator keeps the running update's position valid, and m_Changes
 * tells a cancel that its view of the queue is out of date.
 */
#include "Runtime/GameCode/CallDelayed.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Runtime/Input/TimeManager.h"

IMPLEMENT_CLASS(DelayedCallManager)

DelayedCallManager& GetDelayedCallManager()
{
    return *static_cast<DelayedCallManager*>(GetManagerByIndex(ManagerContext::kDelayedCallManager));
}

void CallDelayed(DelayedCallback* callback, PPtr<Object> object, float delay, void* userData, float repeatRate,
                 CleanupUserData* cleanup, int mode)
{
    GetDelayedCallManager().CallDelayed(callback, object.GetInstanceID(), delay, userData, repeatRate, cleanup, mode);
}

void CallDelayed(DelayedCallback* callback, int objectInstanceID, float delay, void* userData, float repeatRate,
                 CleanupUserData* cleanup, int mode)
{
    GetDelayedCallManager().CallDelayed(callback, objectInstanceID, delay, userData, repeatRate, cleanup, mode);
}

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_TimeStamp(0), m_Changes(0), m_NextSequence(0), m_EmptyCallLists(0), m_CallsWithoutOrderedTime(0), m_LastListObject(0), m_LastList(nullptr)
{
    // The end iterator means that no update is running. RemoveCall then never finds a call equal
    // to it.
    m_NextIterator = m_CallObjects.end();
}

DelayedCallManager::~DelayedCallManager()
{
    // Calls still waiting are not run, but their user data is released.
    for (const Callback& call : m_CallObjects)
    {
        if (call.cleanup && call.userData)
            call.cleanup(call.userData);
    }
    m_CallObjects.clear();
}

void DelayedCallManager::CallDelayed(DelayedCallback* callback, int objectInstanceID, float delay, void* userData,
                                     float repeatRate, CleanupUserData* cleanup, int mode)
{
    TimeManager& time = GetTimeManager();
    // A zero delay is queued as due one second ago: at time 10 it is stored as 9, so the next
    // update with a matching mode finds it due.
    if (delay == 0.0f)
        delay = -1.0f;

    Callback call;
    call.time = static_cast<float>(time.GetCurTime() + delay);
    // A frame of -1 lets the frame test in Update pass at once; otherwise the call waits until the
    // frame counter has moved on.
    call.frame = (mode & kDelayedCallNextFrame) ? time.GetFrameCount() + 1 : -1;
    call.repeatRate = repeatRate;
    call.userData = userData;
    call.call = callback;
    call.cleanup = cleanup;
    call.objectInstanceID = objectInstanceID;
    call.mode = mode;
    // Update raises m_TimeStamp before its walk and skips calls carrying the current value. A call
    // queued by a callback therefore waits for a later update, even if it is already due.
    call.timeStamp = m_TimeStamp;
    Insert(call);
}

DelayedCallManager::CallList& DelayedCallManager::CallsOf(int objectInstanceID)
{
    // The map's values stay where they are while their entries do. A coroutine's next step is
    // queued for the object whose call just left the queue.
    if (m_LastList == nullptr || m_LastListObject != objectInstanceID)
    {
        m_LastList = &m_CallsOfObject[objectInstanceID];
        m_LastListObject = objectInstanceID;
    }
    return *m_LastList;
}

DelayedCallManager::Container::iterator DelayedCallManager::Insert(Callback& call)
{
    // The multiset puts equal times behind those already there, so the rising sequence number
    // matches the order of its ties.
    call.sequence = m_NextSequence++;
    CallList& calls = CallsOf(call.objectInstanceID);
    call.list = &calls;
    // The index is the slot that push_back fills below. It is set before the call is copied into
    // the tree node.
    call.listIndex = static_cast<uint32_t>(calls.size());
    Container::iterator it;
    if (m_SpareNode.empty())
    {
        it = m_CallObjects.insert(call);
    }
    else
    {
        // Reusing the spare node saves an allocation, and the insertion leaves m_SpareNode empty
        // for the next Erase to fill.
        m_SpareNode.value() = call;
        it = m_CallObjects.insert(std::move(m_SpareNode));
    }
    if (std::isnan(call.time))
        m_CallsWithoutOrderedTime++;
    // A list that is empty but has capacity was emptied by Erase and counted there. A newly
    // created one has no capacity and was never counted.
    if (calls.empty() && calls.capacity() != 0)
        m_EmptyCallLists--;
    calls.push_back(it);
    m_Changes++;
    return it;
}

void DelayedCallManager::Erase(Container::iterator it)
{
    if (std::isnan(it->time))
        m_CallsWithoutOrderedTime--;
    CallList& calls = *it->list;
    Container::iterator last = calls.back();
    // The last entry fills the gap and learns its new index: removing slot 1 of four moves slot 3
    // there. This avoids shifting but loses the order, which is why OrderedCallsOf sorts.
    calls[it->listIndex] = last;
    last->listIndex = it->listIndex;
    calls.pop_back();
    // Remembered before the sweep below, because the sweep may delete this very list and then
    // resets the pointer.
    m_LastList = &calls;
    m_LastListObject = it->objectInstanceID;
    // Sweeps only when more than 256 lists are empty and they are over half of all lists: 300 of
    // 500 are swept, 300 of 700 are kept.
    if (calls.empty() && ++m_EmptyCallLists > 256 && m_EmptyCallLists * 2 > m_CallsOfObject.size())
        ForgetEmptyCallLists();
    if (m_SpareNode.empty())
        m_SpareNode = m_CallObjects.extract(it);
    else
        m_CallObjects.erase(it);
    m_Changes++;
}

void DelayedCallManager::ForgetEmptyCallLists()
{
    // Only empty lists go. Queued calls keep valid list pointers, since erasing from the map does
    // not move its other values.
    for (auto it = m_CallsOfObject.begin(); it != m_CallsOfObject.end();)
        it = it->second.empty() ? m_CallsOfObject.erase(it) : std::next(it);
    m_EmptyCallLists = 0;
    m_LastList = nullptr;
}

void DelayedCallManager::RemoveCall(Container::iterator it)
{
    // Must happen while the node is still in the tree, so that a callback cancelling the call
    // Update would visit next does not leave it a dead iterator.
    if (it == m_NextIterator)
        ++m_NextIterator;
    // Copied out because Erase gives up the node. The clean-up runs last, when the queue is
    // consistent and can be changed again.
    CleanupUserData* cleanup = it->cleanup;
    void* userData = it->userData;
    Erase(it);
    if (cleanup && userData)
        cleanup(userData);
}

bool DelayedCallManager::OrderedCallsOf(int objectInstanceID, Container::iterator* ordered, size_t& count) const
{
    count = 0;
    // A time that is not a number compares with none: the tree places calls around it by the path
    // an insertion took, not by their times.
    if (m_CallsWithoutOrderedTime != 0)
        return false;
    auto found = m_CallsOfObject.find(objectInstanceID);
    if (found == m_CallsOfObject.end())
        return true;
    const CallList& calls = found->second;
    if (calls.size() > kOrderedCallsLimit)
        return false;
    for (Container::iterator it : calls)
        ordered[count++] = it;
    // Sorting by time and then sequence gives the order in which a walk of the whole queue would
    // meet these calls.
    std::sort(ordered, ordered + count, [](Container::iterator a, Container::iterator b) {
        return a->time < b->time || (a->time == b->time && a->sequence < b->sequence);
    });
    return true;
}

template<class Predicate>
void DelayedCallManager::RemoveCallsIf(Predicate predicate)
{
    // A clean-up may add or cancel calls itself; then the walk starts again from the first call.
    // Otherwise the calls before the removed one are as they were when they did not match, and
    // the walk goes on after it.
    Container::iterator it = m_CallObjects.begin();
    for (;;)
    {
        while (it != m_CallObjects.end() && !predicate(*it))
            ++it;
        if (it == m_CallObjects.end())
            return;
        Container::iterator next = std::next(it);
        // The removal itself counts as one change. Going from 7 to 8 means nothing else happened;
        // a higher count means the clean-up touched the queue, and next may be gone.
        unsigned changes = m_Changes;
        RemoveCall(it);
        it = m_Changes == changes + 1 ? next : m_CallObjects.begin();
    }
}

template<class Predicate>
void DelayedCallManager::RemoveCallsOfObjectIf(int objectInstanceID, Predicate predicate)
{
    // As RemoveCallsIf walks the whole queue: the object's calls in queue order, and all of them
    // again from the first when a clean-up changed the queue.
    for (;;)
    {
        Container::iterator ordered[kOrderedCallsLimit];
        size_t count = 0;
        if (!OrderedCallsOf(objectInstanceID, ordered, count))
        {
            RemoveCallsIf(predicate);
            return;
        }
        size_t i = 0;
        for (; i < count; i++)
        {
            if (!predicate(*ordered[i]))
                continue;
            unsigned changes = m_Changes;
            RemoveCall(ordered[i]);
            // The remaining iterators may point at erased calls. Leaving with i below count makes
            // the outer loop collect them afresh, even after the last one.
            if (m_Changes != changes + 1)
                break;
        }
        if (i == count)
            return;
    }
}

void DelayedCallManager::CancelCallDelayed(int objectInstanceID, DelayedCallback* callback, CompareUserData* compare,
                                           void* userData)
{
    RemoveCallsOfObjectIf(objectInstanceID, [&](const Callback& call) {
        // The ID is compared although the object's own list is used, because the fallback walk
        // offers the calls of other objects too.
        return call.objectInstanceID == objectInstanceID && call.call == callback
               && (compare == nullptr || compare(call.userData, userData));
    });
}

void DelayedCallManager::CancelCallDelayedEither(int objectInstanceID, DelayedCallback* callbackA,
                                                 DelayedCallback* callbackB)
{
    CancelCallDelayedEither(objectInstanceID, callbackA, nullptr, callbackB, nullptr, nullptr);
}

void DelayedCallManager::CancelCallDelayedEither(int objectInstanceID, DelayedCallback* callbackA, CompareUserData* compareA,
                                                 DelayedCallback* callbackB, CompareUserData* compareB, void* userData)
{
    RemoveCallsOfObjectIf(objectInstanceID, [&](const Callback& call) {
        if (call.objectInstanceID != objectInstanceID)
            return false;
        // If both callbacks are the same function, compareA alone decides.
        if (call.call == callbackA)
            return compareA == nullptr || compareA(call.userData, userData);
        return call.call == callbackB && (compareB == nullptr || compareB(call.userData, userData));
    });
}

void DelayedCallManager::CancelAllCallDelayed(int objectInstanceID)
{
    RemoveCallsOfObjectIf(objectInstanceID, [&](const Callback& call) { return call.objectInstanceID == objectInstanceID; });
}

void DelayedCallManager::Update(int modeMask)
{
    TimeManager& timeManager = GetTimeManager();
    float now = static_cast<float>(timeManager.GetCurTime());
    int frame = timeManager.GetFrameCount();
    m_TimeStamp++;

    Container::iterator it = m_CallObjects.begin();
    while (it != m_CallObjects.end() && it->time <= now)
    {
        // The successor is taken before anything runs, since the current call may leave the queue.
        // RemoveCall moves it on if a callback cancels it.
        m_NextIterator = it;
        ++m_NextIterator;

        const Callback& call = *it;
        if ((call.mode & modeMask) && call.timeStamp != m_TimeStamp && frame >= call.frame)
        {
            Object* object = Object::IDToPointer(call.objectInstanceID);
            if (object == nullptr)
            {
                RemoveCall(it);
            }
            else if (call.repeatRate == 0.0f)
            {
                // The reference ends with Erase, so its values are copied first. Erasing before
                // the callback also means that a cancel made inside it cannot find this call and
                // release the user data a second time.
                DelayedCallback* callback = call.call;
                CleanupUserData* cleanup = call.cleanup;
                void* userData = call.userData;
                Erase(it);
                callback(object, userData);
                if (cleanup && userData)
                    cleanup(userData);
            }
            else
            {
                // The next time counts from the due time, not from now: due at 1.0 with rate 0.5
                // and run at 1.2, it repeats at 1.5. The copy keeps its old stamp, so if it is
                // already due and sorts behind m_NextIterator it runs again in this update.
                Callback next = call;
                next.time += next.repeatRate;
                if (next.mode & kDelayedCallNextFrame)
                    next.frame = frame + 1;
                // A rate that does not move the due time forward would be
                // visited again in this very update without end; it waits
                // for the next update instead.
                if (!(next.time > call.time))
                    next.timeStamp = m_TimeStamp;
                // The next iterator was taken before the insertion: a copy that
                // lands in front of it is not visited again in this update.
                Insert(next);
                // The user data now belongs to the copy, so no clean-up runs here. As the copy is
                // queued before the callback runs, the callback can cancel its own repetition.
                Erase(it);
                next.call(object, next.userData);
            }
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}
