#pragma once

#include <string>
#include <vector>

// Collects the log entries written while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    const std::vector<std::string>& Messages() const { return m_Messages; }
    size_t Count(const std::string& fragment) const;
    bool Contains(const std::string& fragment) const { return Count(fragment) > 0; }
    bool Empty() const { return m_Messages.empty(); }
    std::string All() const;
    void Clear() { m_Messages.clear(); }

    void Add(const char* message) { m_Messages.push_back(message); }

private:
    std::vector<std::string> m_Messages;
};
