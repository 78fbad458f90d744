#pragma once
// A sleep of at most a given time that another thread can end early. A wake that comes while
// no one sleeps ends the next sleep at once, so a wake between a waiter's last check and its
// sleep is not lost.

#include <condition_variable>
#include <mutex>

class WakeableSleep
{
public:
    WakeableSleep() = default;
    WakeableSleep(const WakeableSleep&) = delete;
    WakeableSleep& operator=(const WakeableSleep&) = delete;

    void Sleep(double seconds);
    void Wake();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Woken = false;
};
