#pragma once
// Engine messages: a static record per message with its name (also the script method's name),
// its parameter type and how it is delivered.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassIDs.h"

class Object;

struct MessageIdentifier
{
    enum Options
    {
        kNoOptions = 0,
        kSendToScripts = 1,
        // Delivered through the notification manager; not numbered by the message handler.
        kUseNotificationManager = 2,
        kDontSendToDisabled = 4,
    };

    // An unregistered record with no name.
    MessageIdentifier() : messageName(""), scriptParameterName(nullptr), messageID(-1), parameterClassID(0), options(0) {}
    // Registers the record; copies do not register.
    MessageIdentifier(const char* name, int options = kNoOptions, int parameterClassID = 0,
                      const char* scriptParameterName = nullptr);

    // Every identifier whose notification-delivery bit equals the flag, by name; conflicting
    // definitions of one name are reported and the first stays.
    static std::map<std::string, MessageIdentifier> GetSortedMessages(bool notificationMessages);

    const char* messageName;
    const char* scriptParameterName;
    int messageID;
    int parameterClassID;
    int options;
};

// The registered identifiers in registration order, or null before the first registration.
std::vector<MessageIdentifier*>* GetRegisteredMessageIdentifiers();
void CleanupMessageIdentifiers();

// The data that travels with a message: its parameter class ID (0 none) and one word.
struct MessageData
{
    MessageData() = default;
    MessageData(int classID, intptr_t value) : type(classID), data(value) {}
    static MessageData FromObject(Object* object, int classID)
    {
        return MessageData(classID, reinterpret_cast<intptr_t>(object));
    }
    // Inline: a transform change builds one at every game object it reaches.
    static MessageData FromInt(int value) { return MessageData(ClassID(int), value); }
    static MessageData FromBool(bool value);
    static MessageData FromFloat(float value);

    Object* GetObject() const { return reinterpret_cast<Object*>(data); }
    int GetInt() const { return static_cast<int>(data); }
    bool GetBool() const { return data != 0; }
    float GetFloat() const;

    int type = 0;
    intptr_t data = 0;
};
