/*
 * Collects log messages while a LogCapture lives: the constructor installs a callback that feeds
 * the object in gActive, and the destructor removes both, so captures must not overlap.
 */
#include "Runtime/Serialize/tests/LogCapture.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
    LogCapture* gActive = nullptr;
    void Collect(const std::string& message, const std::string&, LogType)
    {
        if (gActive)
            gActive->Add(message.c_str());
    }
}

LogCapture::LogCapture()
{
    gActive = this;
    SetLogCallback(Collect, true);
}

LogCapture::~LogCapture()
{
    SetLogCallback(nullptr);
    gActive = nullptr;
}

size_t LogCapture::Count(const std::string& fragment) const
{
    size_t n = 0;
    for (const std::string& m : m_Messages)
        n += m.find(fragment) != std::string::npos;
    return n;
}

std::string LogCapture::All() const
{
    std::string all;
    for (const std::string& m : m_Messages)
        all += m + "\n";
    return all;
}
