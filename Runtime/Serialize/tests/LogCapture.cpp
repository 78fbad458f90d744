#include "Runtime/Serialize/tests/LogCapture.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
    LogCapture* gActive = nullptr;
    void Collect(const char* message, int mode)
    {
        if (gActive)
            gActive->Add(message);
    }
}

LogCapture::LogCapture()
{
    gActive = this;
    SetTestLogHandler(Collect);
}

LogCapture::~LogCapture()
{
    SetTestLogHandler(nullptr);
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
