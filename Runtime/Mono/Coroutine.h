#pragma once
// A running coroutine: a script's enumerator stepped once per resumption. Each step's
// yielded object decides where the next step is scheduled; all waiting goes through
// the delayed-call manager, another coroutine's waiter slot or an asynchronous
// operation's completion.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LinkedList.h"

class AsyncOperation;
class MonoBehaviour;
class Object;

struct Coroutine
{
    Coroutine();
    // Records come from a pool of their own: a collect starts dozens of them at once.
    static void* operator new(size_t size);
    static void operator delete(void* record);

    MonoObject* m_CoroutineEnumerator;
    uint32_t m_CoroutineEnumeratorGCHandle;
    // Null when started from an enumerator object; its name is what stopping by name compares.
    MonoMethod* m_CoroutineMethod;
    MonoMethod* m_MoveNext;
    // The direct call of what a step calls: the stepping helper when there is one, else MoveNext.
    void* m_MoveNextDirectCall;
    MonoMethod* m_Current;
    void* m_CurrentDirectCall;
    // Where Current's getter reads what it returns when that is all it does, else -1.
    int m_CurrentFieldOffset;
    // The engine's managed stepping helper when MoveNext is the enumerator's interface method, else null.
    MonoMethod* m_StepMoveNext;
    // Null once the coroutine has been stopped.
    MonoBehaviour* m_Behaviour;
    // The main thread counts without the record lock; the finalizer thread reads it under the lock.
    std::atomic<int> m_RefCount;
    bool m_IsReferencedByMono;
    bool m_DoneRunning;
    // The one coroutine that resumes when this one finishes.
    Coroutine* m_ContinueWhenFinished;
    Coroutine* m_WaitingFor;
    AsyncOperation* m_AsyncOperation;
    ListNode<Coroutine> m_Node;

    // Scheduled resumption; the object is the component the call was scheduled for.
    static void ContinueCoroutineCallback(Object* object, void* userData);
    // Clean-up of every scheduled resumption: drops the reference the schedule held.
    static void ReleaseCallback(void* userData);
    static void Release(Coroutine& coroutine);
    // The release that may be the last one: under the record lock.
    __attribute__((noinline)) static void ReleaseLast(Coroutine& coroutine);
    // The managed Coroutine object lets go of the record (its finalizer).
    static void CleanupCoroutineFromManaged(Coroutine* coroutine);
    static int CountLiveRecords();
};

typedef List<ListNode<Coroutine>> CoroutineList;

void ContinueCoroutine(Coroutine& coroutine);
// Drops the stepping helper looked up by name and the methods found for enumerator classes; called
// when the assemblies go.
void ForgetCoroutineStepHelper();
// A managed Coroutine object holding the record; null for null.
MonoObject* CreateManagedCoroutine(Coroutine* coroutine);
// The record a managed Coroutine object holds in its first field.
Coroutine* GetCoroutineOfManagedObject(MonoObject* managed);

// The return-value handler that the script component's invocation paths call.
void StartCoroutineFromReturnValue(MonoBehaviour& behaviour, MonoMethod* method, MonoObject* returned);
