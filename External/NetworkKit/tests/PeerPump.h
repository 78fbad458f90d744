#pragma once
// Drives peers of one process until a condition holds or a time limit passes.

#include <functional>
#include <vector>

#include "External/NetworkKit/NetworkKit.h"

// Calls step repeatedly (with a short sleep) until it returns true; false after limitMs.
inline bool PumpUntil(const std::function<bool()>& step, unsigned limitMs = 3000)
{
    uint64_t end = netkit::GetTimeMS() + limitMs;
    while (netkit::GetTimeMS() < end)
    {
        if (step())
            return true;
        netkit::SleepMS(1);
    }
    return false;
}
