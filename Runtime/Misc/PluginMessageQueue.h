#pragma once
// Native code on any thread queues messages for named game objects; the
// player loop delivers them to the objects' scripts on the main thread.

#include <cstdint>
#include <vector>

#include "Runtime/Threads/Mutex.h"

// Text with its length; no text is length 0 and no characters.
class PluginString
{
public:
    PluginString() {}
    explicit PluginString(const char* text);
    PluginString(const PluginString& other);
    PluginString& operator=(const PluginString& other);
    ~PluginString();

    int32_t length = 0;
    char* chars = nullptr;

    // The characters, or the empty text when there are none.
    const char* c_str() const { return chars ? chars : ""; }
};

struct PluginArgument
{
    enum Type
    {
        kNone = 1,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    PluginArgument() {}
    PluginArgument(const PluginArgument& other);
    PluginArgument& operator=(const PluginArgument& other);
    ~PluginArgument();

    void ResizeArray(int32_t count);

    int32_t type = kNone;
    int32_t integer = 0;
    float floatValue = 0.0f;
    PluginString text;
    int32_t arrayCount = 0;
    PluginArgument* array = nullptr;
};

struct PluginMessage
{
    PluginString objectName;
    PluginString methodName;
    PluginArgument argument;
};

struct PluginMessageQueue
{
    Mutex mutex;
    // Records stay put while the list grows during a delivery.
    std::vector<PluginMessage*> messages;
};

// Any thread.
void QueuePluginMessage(const char* objectName, const char* methodName, const char* message);
void AppendPluginMessages(PluginMessageQueue& queue, int count, const PluginMessage* records);
PluginMessageQueue& GetPluginMessageQueue();

typedef struct _MonoObject MonoObject;
// The argument as a managed object (null for none and past ten nested levels).
MonoObject* BoxPluginMessageArgument(const PluginArgument& argument);

// Main thread: sends every queued message, the ones queued meanwhile too.
void DeliverPluginMessages(PluginMessageQueue& queue);
void DestroyPluginMessage(PluginMessage* record);
