#pragma once
// Threads attached to the runtime that wait in native code while the main
// thread collects: the collection must complete without their help.

#include <atomic>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Mono/MonoThreadAttach.h"

class WaitingThreads
{
public:
    ~WaitingThreads() { Join(); }

    // The body waits until the flag is set; it runs attached to the root domain.
    void Start(std::function<void(const std::atomic<bool>& released)> body)
    {
        m_Threads.emplace_back([this, body] {
            bool attached = AttachCurrentThreadToMono(mono_get_root_domain()) != nullptr;
            m_Waiting++;
            body(m_Released);
            if (attached)
                DetachCurrentThreadFromMono();
        });
        while (m_Waiting < (int)m_Threads.size())
            std::this_thread::yield();
    }

    // Gives the threads time to enter their waits; a hang ends the process by alarm.
    static void CollectFully()
    {
        usleep(50 * 1000);
        alarm(60);
        mono_gc_collect(mono_gc_max_generation());
        alarm(0);
    }

    void Release() { m_Released = true; }

    void Join()
    {
        Release();
        for (std::thread& thread : m_Threads)
            thread.join();
        m_Threads.clear();
    }

private:
    std::vector<std::thread> m_Threads;
    std::atomic<int> m_Waiting{ 0 };
    std::atomic<bool> m_Released{ false };
};
