#include "Runtime/Mono/MonoThreadAttach.h"

#include <pthread.h>

#include "Runtime/Threads/BlockingWait.h"
#include "Runtime/Threads/Mutex.h"
#if ORVEX_TSAN
#include "Runtime/Mono/SanitizerSignalWaits.h"
#include "Runtime/Utilities/LogAssert.h"
#endif

// Exported by the runtime library, declared by no header that it installs.
extern "C" {
void* mono_thread_info_current_unchecked(void);
void* mono_threads_enter_gc_unsafe_region(void** stackMarker);
void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackMarker);
void* mono_threads_enter_gc_safe_region(void** stackMarker);
void mono_threads_exit_gc_safe_region(void* cookie, void** stackMarker);
}

namespace
{
struct AttachedThread
{
    pthread_t thread;
    bool used;
    MonoThread* monoThread;
    int count;
};

enum { kMaxAttachedThreads = 4 };
AttachedThread gAttached[kMaxAttachedThreads];
Mutex gAttachMutex;

// A thread that the runtime does not know has nothing to announce (the runtime
// refuses it). A known thread in native code may already be in a safe region (the
// runtime leaves some there, and platform invoke enters one), and the regions do
// not nest: the wait first returns to an unsafe region, which is a no-op for a
// thread that is in one, and leaves it afterwards. Under a suspend policy without
// such regions the runtime answers null to both and does nothing.
void EnterCollectorSafeWait(void** stackMarker, void* (&state)[BlockingWaitHooks::kStateWords])
{
    if (mono_thread_info_current_unchecked() == nullptr)
        return;
    state[0] = mono_threads_enter_gc_unsafe_region(stackMarker);
    state[1] = mono_threads_enter_gc_safe_region(stackMarker);
}

void LeaveCollectorSafeWait(void** stackMarker, void* (&state)[BlockingWaitHooks::kStateWords])
{
    if (state[1])
        mono_threads_exit_gc_safe_region(state[1], stackMarker);
    if (state[0])
        mono_threads_exit_gc_unsafe_region(state[0], stackMarker);
}

const BlockingWaitHooks kCollectorSafeWaits = { EnterCollectorSafeWait, LeaveCollectorSafeWait };

AttachedThread* FindCurrent()
{
    pthread_t self = pthread_self();
    for (AttachedThread& entry : gAttached)
        if (entry.used && pthread_equal(entry.thread, self))
            return &entry;
    return nullptr;
}
}

void* AttachCurrentThreadToMono(MonoDomain* domain)
{
    Mutex::AutoLock lock(gAttachMutex);
    if (AttachedThread* entry = FindCurrent())
    {
        entry->count++;
        return entry->monoThread;
    }
    for (AttachedThread& entry : gAttached)
    {
        if (entry.used)
            continue;
        entry.used = true;
        entry.thread = pthread_self();
        entry.monoThread = mono_thread_attach(domain);
        entry.count = 1;
        return entry.monoThread;
    }
    return nullptr;
}

bool DetachCurrentThreadFromMono()
{
    Mutex::AutoLock lock(gAttachMutex);
    AttachedThread* entry = FindCurrent();
    if (entry == nullptr)
        return false;
    if (--entry->count == 0)
    {
        // The thread's managed object may have moved in a collection since the attach: the
        // runtime's current one is the live pointer.
        MonoThread* current = mono_thread_current();
        mono_thread_detach(current != nullptr ? current : entry->monoThread);
        *entry = AttachedThread();
    }
    return true;
}

void InstallCollectorSafeWaits()
{
#if ORVEX_TSAN
    if (!SanitizerSignalWaitsFoundRuntime())
        ErrorString("The managed runtime's code was not found: its stops may hang under the thread sanitizer.");
#endif
    SetBlockingWaitHooks(&kCollectorSafeWaits);
}

void RemoveCollectorSafeWaits()
{
    SetBlockingWaitHooks(nullptr);
}
