#pragma once
// A wait that may last (a sleep, a semaphore wait, a contended lock). While it
// lasts, the waiting thread touches no managed memory, so a runtime that stops
// every thread it knows before a garbage collection may treat the thread as
// stopped instead of waiting for it to reach a safe point. The runtime installs
// the hooks when it starts; without them a wait is just a wait.

struct BlockingWaitHooks
{
    enum { kStateWords = 2 };
    // enter fills the state (all null: nothing entered) that leave receives. The
    // marker lies in the frame of the waiting function: the runtime scans from there.
    void (*enter)(void** stackMarker, void* (&state)[kStateWords]);
    void (*leave)(void** stackMarker, void* (&state)[kStateWords]);
};

// Null hooks remove them.
void SetBlockingWaitHooks(const BlockingWaitHooks* hooks);

class BlockingWait
{
public:
    BlockingWait();
    ~BlockingWait();
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;

private:
    void* m_StackMarker = nullptr;
    void* m_State[BlockingWaitHooks::kStateWords] = {};
    const BlockingWaitHooks* m_Hooks = nullptr;
};
