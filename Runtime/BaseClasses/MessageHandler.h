#pragma once
// Which class handles which engine message, as one bit table built at start-up, and the handler
// functions that deliver them.

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DynamicBitSet.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

class Object;

typedef void (*MessageCallback)(Object* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessageCallback)(Object* receiver, int messageID, MessageData& data);

struct MessageClassEntry
{
    std::vector<MessageCallback> handlers;   // by message ID
    std::vector<int> parameterClassIDs;      // by message ID; 0 means no check
    MessageCallback genericHandler = nullptr;
    CanHandleMessageCallback canHandle = nullptr;
};

class MessageHandler
{
public:
    // Numbers the messages that are not notifications by name order, from 0.
    void InitializeMessageIdentifiers();
    void Initialize(const std::vector<MessageClassEntry>& classEntries);

    bool HasMessageCallback(int classID, int messageID) const
    {
        if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
            return false;
        return m_DispatchBits.test(classID + messageID * m_ClassCount);
    }
    void SetMessageEnabled(int classID, int messageID, bool enabled);
    // Callers test HasMessageCallback first.
    void HandleMessage(Object* receiver, int classID, int messageID, MessageData& data);
    bool WillHandleMessage(Object* receiver, int classID, const MessageIdentifier& message);

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    MessageIdentifier MessageIDToMessageIdentifier(int messageID) const;
    const char* GetMessageName(int messageID) const;
    int GetMessageParameterClassID(int messageID) const;
    // -1 for a name that is not numbered.
    int MessageNameToID(const std::string& name) const;

private:
    DynamicBitSet m_DispatchBits;
    std::vector<MessageClassEntry> m_ClassEntries;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageIdentifier> m_Messages;
    std::map<std::string, int> m_MessageIDs;
};

MessageHandler& GetMessageHandler();

// Registration by class, before InitializeMessageHandlers; later registrations have no effect.
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageCallback handler,
                            int parameterClassID);
void RegisterAllMessagesHandler(int classID, MessageCallback genericHandler, CanHandleMessageCallback canHandle);
// Lets every class inherit its bases' handlers and builds the handler's bit table.
void InitializeMessageHandlers();
