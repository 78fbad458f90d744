/*
 * Carries messages from plugin code to scripts. QueuePluginMessage and AppendPluginMessages copy
 * records into a queue under its mutex, so callers may free their strings at once and may be on
 * another thread. DeliverPluginMessages later finds each target object, sends the message to its
 * scripts and empties the queue. Arguments are deep copies that own their text and nested arrays,
 * and BoxPluginMessageArgument turns one into a managed object.
 */
#include "Runtime/Misc/PluginMessageQueue.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
char* CopyChars(const char* text, int32_t length)
{
    // Null stays null, distinct from an empty string, which gets a one-byte copy. The length
    // excludes the terminator: "abc" has length 3 and takes 4 bytes.
    if (!text)
        return nullptr;
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Created before any thread can queue (see the static below).
PluginMessageQueue* gQueue = nullptr;

struct CreateQueueAtStartup
{
    CreateQueueAtStartup() { GetPluginMessageQueue(); }
} gCreateQueueAtStartup;
}

// chars is built from length, so the class has to declare length first: members are initialised in
// declaration order, not in the order listed here.
PluginString::PluginString(const char* text)
    : length(text ? static_cast<int32_t>(std::strlen(text)) : 0), chars(CopyChars(text, length))
{
}

PluginString::PluginString(const PluginString& other) : length(other.length), chars(CopyChars(other.chars, other.length))
{
}

PluginString& PluginString::operator=(const PluginString& other)
{
    if (this != &other)
    {
        char* copy = CopyChars(other.chars, other.length);
        delete[] chars;
        chars = copy;
        length = other.length;
    }
    return *this;
}

PluginString::~PluginString()
{
    delete[] chars;
}

PluginArgument::PluginArgument(const PluginArgument& other)
    : type(other.type), integer(other.integer), floatValue(other.floatValue), text(other.text)
{
    // ResizeArray deletes the array it finds, so array has to be null before this call. Each
    // element is then assigned in turn, which copies nested arrays at every depth.
    ResizeArray(other.arrayCount);
    for (int32_t i = 0; i < arrayCount; ++i)
        array[i] = other.array[i];
}

PluginArgument& PluginArgument::operator=(const PluginArgument& other)
{
    if (this != &other)
    {
        PluginArgument copy(other);
        std::swap(type, copy.type);
        std::swap(integer, copy.integer);
        std::swap(floatValue, copy.floatValue);
        std::swap(text.length, copy.text.length);
        std::swap(text.chars, copy.text.chars);
        std::swap(arrayCount, copy.arrayCount);
        std::swap(array, copy.array);
    }
    return *this;
}

PluginArgument::~PluginArgument()
{
    delete[] array;
}

void PluginArgument::ResizeArray(int32_t count)
{
    delete[] array;
    array = count > 0 ? new PluginArgument[count] : nullptr;
    arrayCount = count > 0 ? count : 0;
}

PluginMessageQueue& GetPluginMessageQueue()
{
    if (!gQueue)
        gQueue = new PluginMessageQueue();
    return *gQueue;
}

void AppendPluginMessages(PluginMessageQueue& queue, int count, const PluginMessage* records)
{
    Mutex::AutoLock lock(queue.mutex);
    for (int i = 0; i < count; ++i)
        queue.messages.push_back(new PluginMessage(records[i]));
}

void QueuePluginMessage(const char* objectName, const char* methodName, const char* message)
{
    PluginMessage record;
    // Null names become empty text, but a null message stays null. The integer and float of -1 are
    // fillers that boxing a kString argument does not read.
    record.objectName = PluginString(objectName ? objectName : "");
    record.methodName = PluginString(methodName ? methodName : "");
    record.argument.type = PluginArgument::kString;
    record.argument.integer = -1;
    record.argument.floatValue = -1.0f;
    record.argument.text = PluginString(message);
    AppendPluginMessages(GetPluginMessageQueue(), 1, &record);
}

void DestroyPluginMessage(PluginMessage* record)
{
    delete record;
}

namespace
{
// Main thread only.
int gBoxingDepth = 0;

struct BoxingDepth
{
    BoxingDepth() { ++gBoxingDepth; }
    ~BoxingDepth() { --gBoxingDepth; }
};
}

MonoObject* BoxPluginMessageArgument(const PluginArgument& argument)
{
    BoxingDepth depth;
    // The outermost call is depth 1, so arrays can nest to depth 10 and anything at depth 11 boxes
    // as null. The counter goes back down on each return through the destructor of BoxingDepth.
    if (gBoxingDepth > 10)
        return nullptr;
    MonoDomain* domain = mono_domain_get();
    switch (argument.type)
    {
        case PluginArgument::kInteger:
        {
            int32_t value = argument.integer;
            return mono_value_box(domain, mono_get_int32_class(), &value);
        }
        case PluginArgument::kFloat:
        {
            float value = argument.floatValue;
            return mono_value_box(domain, mono_get_single_class(), &value);
        }
        case PluginArgument::kString:
            return reinterpret_cast<MonoObject*>(MonoStringNew(argument.text.c_str()));
        case PluginArgument::kArray:
        {
            MonoArray* array = mono_array_new(domain, mono_get_object_class(), argument.arrayCount);
            for (int32_t i = 0; i < argument.arrayCount; ++i)
                mono_array_setref(array, i, BoxPluginMessageArgument(argument.array[i]));
            return reinterpret_cast<MonoObject*>(array);
        }
        default:
            return nullptr;
    }
}

void DeliverPluginMessages(PluginMessageQueue& queue)
{
    // Held for the whole delivery, so other threads wait to queue until the receivers have run.
    Mutex::AutoLock lock(queue.mutex);
    // A receiver may queue more on this thread; the count is read each time.
    for (size_t i = 0; i < queue.messages.size(); ++i)
    {
        // The vector holds pointers, so this reference stays good when a receiver's new message
        // makes the vector grow.
        const PluginMessage& message = *queue.messages[i];
        Transform* target = FindActiveTransformWithPath(message.objectName.c_str());
        if (!target)
        {
            PrintToConsole("SendMessage: object %s not found!\n", message.objectName.c_str());
            continue;
        }
        GameObject& go = target->GetGameObject();
        if (!GetPlayerLoopServices().SendMessageToScripts(go, message.methodName.c_str(), message.argument))
        {
            PrintToConsole("SendMessage: object %s does not have receiver for function %s!\n",
                           message.objectName.c_str(), message.methodName.c_str());
        }
    }
    // Records are freed after the loop, also those whose target or receiver was not found: such a
    // message is logged and not retried.
    for (PluginMessage* record : queue.messages)
        DestroyPluginMessage(record);
    queue.messages.clear();
}
