/*
 * Stores the log entries it receives through the sink's entry hook, so that tests can search them.
 * Construction empties the list and installs Record, and destruction removes the hook. The list
 * and its mutex are static and shared by all instances, so recorders must not overlap: a second
 * one would empty the list, and its end would stop recording for both.
 */
#pragma once
// Records the entries that reach the log sink while in scope.

#include "Runtime/Utilities/LogAssert.h"

#include <mutex>
#include <string>
#include <vector>

class LogRecorder
{
public:
    struct Entry
    {
        std::string message;
        int mode;
    };

    LogRecorder()
    {
        std::lock_guard<std::mutex> lock(Lock());
        Entries().clear();
        SetLogEntryHook(&LogRecorder::Record);
    }
    ~LogRecorder() { SetLogEntryHook(nullptr); }

    // Returns a copy made under the lock, so callers can walk through it while other threads go on
    // logging.
    std::vector<Entry> entries() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Entries();
    }

    // Number of entries whose message contains text.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const Entry& e : entries())
            if (e.message.find(text) != std::string::npos)
                ++count;
        return count;
    }

    // The mode has to be equal as a whole; sharing some bits is not enough.
    bool Has(const std::string& text, int mode) const
    {
        for (const Entry& e : entries())
            if (e.message.find(text) != std::string::npos && e.mode == mode)
                return true;
        return false;
    }

private:
    static void Record(const char* entry, int, const char*, int, int mode, int, int)
    {
        std::lock_guard<std::mutex> lock(Lock());
        // A null entry is stored as empty text, since a std::string must not be built from null.
        Entries().push_back(Entry{ entry ? entry : "", mode });
    }
    // A static inside a function needs no definition in a source file, and it is initialised
    // safely on first use.
    static std::vector<Entry>& Entries()
    {
        static std::vector<Entry> entries;
        return entries;
    }
    static std::mutex& Lock()
    {
        static std::mutex mutex;
        return mutex;
    }
};
