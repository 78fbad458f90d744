#include "Runtime/Threads/BlockingWait.h"

#include <atomic>

namespace
{
std::atomic<const BlockingWaitHooks*> gHooks{ nullptr };

// The runtime's regions do not nest: a wait inside a wait (a contended lock in
// a hook, say) stays in the outer region.
thread_local bool tInsideWait = false;
}

void SetBlockingWaitHooks(const BlockingWaitHooks* hooks)
{
    gHooks.store(hooks, std::memory_order_release);
}

BlockingWait::BlockingWait()
{
    if (tInsideWait)
        return;
    const BlockingWaitHooks* hooks = gHooks.load(std::memory_order_acquire);
    if (hooks == nullptr)
        return;
    tInsideWait = true;
    m_Hooks = hooks;
    hooks->enter(&m_StackMarker, m_State);
}

BlockingWait::~BlockingWait()
{
    if (m_Hooks == nullptr)
        return;
    m_Hooks->leave(&m_StackMarker, m_State);
    tInsideWait = false;
}
