#pragma once

#include "Runtime/Utilities/LogAssert.h"

#include <string>
#include <vector>

// Collects the log entries written while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        Active() = this;
        SetLogCallback(Collect, true);
    }
    ~LogCapture()
    {
        SetLogCallback(nullptr);
        Active() = nullptr;
    }

    const std::vector<std::string>& Messages() const { return m_Messages; }
    size_t Count(const std::string& fragment) const
    {
        size_t n = 0;
        for (const std::string& m : m_Messages)
            n += m.find(fragment) != std::string::npos;
        return n;
    }
    bool Contains(const std::string& fragment) const { return Count(fragment) > 0; }
    bool Empty() const { return m_Messages.empty(); }
    std::string All() const
    {
        std::string all;
        for (const std::string& m : m_Messages)
            all += m + "\n";
        return all;
    }
    void Clear() { m_Messages.clear(); }

private:
    static LogCapture*& Active()
    {
        static LogCapture* active = nullptr;
        return active;
    }
    static void Collect(const std::string& message, const std::string&, LogType)
    {
        if (Active())
            Active()->m_Messages.push_back(message);
    }

    std::vector<std::string> m_Messages;
};
