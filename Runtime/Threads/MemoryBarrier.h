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

// A barrier that the calling thread issues on behalf of every running thread of the process.
// It lets a frequent path order a store before a later load with a compiler barrier only, when
// the rare path on the other side calls ProcessWideBarrier between its own store and load:
// each thread then either sees the other's store or has its own store seen.
//
// True when the system offers it (enabling again is harmless); false leaves callers on full
// barriers of their own.
bool EnableProcessWideBarrier();
void ProcessWideBarrier();

// Keeps the compiler from moving memory accesses across it; the processor still may.
inline void CompilerBarrier() { __atomic_signal_fence(__ATOMIC_SEQ_CST); }
