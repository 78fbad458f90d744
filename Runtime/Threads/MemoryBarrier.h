#pragma once
// A full memory barrier between the stores before it and the loads and stores after it.

inline void FullMemoryBarrier()
{
    // The thread sanitizer does not model fences and warns about each one. Every barrier of the
    // engine sits next to a sequentially consistent store or a mutex, which it does model.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wtsan"
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
#pragma GCC diagnostic pop
}
