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
    // Whether the class's bit for the message is on or has been on since the table was built: a
    // list of the message's possible takers keeps these classes.
    bool MayHandleMessage(int classID, int messageID) const
    {
        if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
            return false;
        return m_EverEnabledBits.test(classID + messageID * m_ClassCount);
    }
    // Moves on when a bit comes on for the first time and when the table is built.
    uint32_t GetMayHandleGeneration() const { return m_MayHandleGeneration; }
    // Callers test HasMessageCallback first.
    void HandleMessage(Object* receiver, int classID, int messageID, MessageData& data);

    // HasMessageCallback and HandleMessage for one message, over many classes.
    class MessageRow
    {
    public:
        bool Has(int classID) const
        {
            return static_cast<uint32_t>(classID) < m_ClassCount && m_Bits->test(m_First + static_cast<uint32_t>(classID));
        }
        // Callers test Has first.
        void Deliver(Object* receiver, int classID, int messageID, MessageData& data) const
        {
            if (MessageCallback callback = m_Callbacks[classID])
                callback(receiver, messageID, data);
        }

    private:
        friend class MessageHandler;
        const DynamicBitSet* m_Bits = nullptr;
        const MessageCallback* m_Callbacks = nullptr;
        uint32_t m_First = 0;
        uint32_t m_ClassCount = 0;   // 0 for a message that is not numbered
    };
    MessageRow RowOf(int messageID) const
    {
        MessageRow row;
        if (messageID < 0 || messageID >= m_MessageCount || m_ClassCount == 0)
            return row;
        row.m_Bits = &m_DispatchBits;
        row.m_Callbacks = m_Callbacks.data() + static_cast<size_t>(messageID) * m_ClassCount;
        row.m_First = static_cast<uint32_t>(messageID * m_ClassCount);
        row.m_ClassCount = static_cast<uint32_t>(m_ClassCount);
        return row;
    }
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
    DynamicBitSet m_EverEnabledBits;
    uint32_t m_MayHandleGeneration = 0;
    std::vector<MessageClassEntry> m_ClassEntries;
    // By message, then class: the class's own or inherited handler, else its generic handler.
    std::vector<MessageCallback> m_Callbacks;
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
