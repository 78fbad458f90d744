/*
 * Collects a pointer to each named message record as the record is constructed, and builds
 * name-sorted copies for the code that numbers messages. Since the list holds pointers, an ID
 * written through it lands in the global record itself, while one written to a sorted copy does
 * not. The last functions pack a bool or float into the single word of MessageData and unpack the
 * float.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Zero-initialised before any static constructor runs, so registration order across files is safe.
std::vector<MessageIdentifier*>* gRegistered = nullptr;

// Two nulls match and null never matches text, so strcmp is not handed a null.
bool SameText(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}
}

MessageIdentifier::MessageIdentifier(const char* name, int options_, int parameterClassID_,
                                     const char* scriptParameterName_)
    : messageName(name), scriptParameterName(scriptParameterName_), messageID(-1),
      parameterClassID(parameterClassID_), options(options_)
{
    if (!gRegistered)
        gRegistered = new std::vector<MessageIdentifier*>();
    gRegistered->push_back(this);
}

std::vector<MessageIdentifier*>* GetRegisteredMessageIdentifiers()
{
    return gRegistered;
}

void CleanupMessageIdentifiers()
{
    // Frees the list, not the records it points to. With the pointer null again, GetSortedMessages
    // returns an empty map.
    delete gRegistered;
    gRegistered = nullptr;
}

std::map<std::string, MessageIdentifier> MessageIdentifier::GetSortedMessages(bool notificationMessages)
{
    std::map<std::string, MessageIdentifier> sorted;
    if (!gRegistered)
        return sorted;
    for (const MessageIdentifier* identifier : *gRegistered)
    {
        // The != 0 turns the masked bit, 2 when set, into true so that it can be compared with the
        // flag.
        if (((identifier->options & kUseNotificationManager) != 0) != notificationMessages)
            continue;
        std::map<std::string, MessageIdentifier>::iterator found = sorted.find(identifier->messageName);
        if (found == sorted.end())
        {
            sorted.insert(std::make_pair(std::string(identifier->messageName), *identifier));
            continue;
        }
        const MessageIdentifier& first = found->second;
        const std::string name = identifier->messageName;
        if (first.parameterClassID != identifier->parameterClassID)
            ErrorString("There are conflicting definitions of the message: " + name +
                        ". The parameter of one message has to be the same across all definitions of that message.");
        if (!SameText(first.scriptParameterName, identifier->scriptParameterName))
            ErrorString("There are conflicting definitions of the message: " + name +
                        ". The parameter of one message has to be the same across all definitions of that message.");
        if (first.options != identifier->options)
            ErrorString("There are conflicting options of the message: " + name);
    }
    return sorted;
}

MessageData MessageData::FromBool(bool value)
{
    return MessageData(ClassID(bool), value ? 1 : 0);
}

MessageData MessageData::FromFloat(float value)
{
    int32_t bits;
    // Copies the bit pattern instead of converting: 1.5f travels as 0x3FC00000, where a cast would
    // leave 1.
    std::memcpy(&bits, &value, sizeof(bits));
    return MessageData(ClassID(float), bits);
}

float MessageData::GetFloat() const
{
    int32_t bits = static_cast<int32_t>(data);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
