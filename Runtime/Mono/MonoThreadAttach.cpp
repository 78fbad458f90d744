#include "Runtime/Mono/MonoThreadAttach.h"

#include <pthread.h>

#include "Runtime/Threads/Mutex.h"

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
        mono_thread_detach(entry->monoThread);
        *entry = AttachedThread();
    }
    return true;
}
