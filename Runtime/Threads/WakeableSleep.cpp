/*
 * A mutex-guarded flag decides when a sleep ends early, so a spurious wakeup does not.
 */
#include "Runtime/Threads/WakeableSleep.h"

#include <chrono>

#include "Runtime/Threads/BlockingWait.h"

void WakeableSleep::Sleep(double seconds)
{
    BlockingWait wait;
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (seconds > 0.0)
        m_Condition.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_Woken; });
    // Runs even when seconds is zero, so that call also uses up a pending wake.
    m_Woken = false;
}

void WakeableSleep::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Woken = true;
    }
    m_Condition.notify_all();
}
