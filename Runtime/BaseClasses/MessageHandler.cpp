/*
 * Collects message handlers per class and turns them into tables for dispatch by class ID and
 * message ID. Identifiers have to be numbered first, because registration refuses negative message
 * IDs; handlers then gather in a temporary table indexed by class ID. InitializeMessageHandlers
 * fills the gaps in each class from its base classes and gives the result to the MessageHandler,
 * which derives one dispatch bit and one callback for each pair of message and class.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Created on first use and never deleted, so it does not depend on the order of static
// construction or destruction.
std::vector<MessageClassEntry>& RegistrationTable()
{
    static std::vector<MessageClassEntry>* table = new std::vector<MessageClassEntry>();
    return *table;
}

MessageClassEntry& RegistrationEntry(int classID)
{
    std::vector<MessageClassEntry>& table = RegistrationTable();
    if (table.size() <= static_cast<size_t>(classID))
        table.resize(classID + 1);
    return table[classID];
}

MessageCallback HandlerOf(const MessageClassEntry& entry, int messageID)
{
    // A negative message ID becomes a huge size_t in the cast, so it too yields null.
    return static_cast<size_t>(messageID) < entry.handlers.size() ? entry.handlers[messageID] : nullptr;
}

int ParameterOf(const MessageClassEntry& entry, int messageID)
{
    return static_cast<size_t>(messageID) < entry.parameterClassIDs.size() ? entry.parameterClassIDs[messageID] : 0;
}

// Fills only the gaps: a handler the entry already has wins over the base's. The parameter class
// travels with its handler, and canHandle with its generic handler, so neither is paired with
// another class's function.
void InheritFrom(MessageClassEntry& entry, const MessageClassEntry& base)
{
    const size_t length = std::max(entry.handlers.size(), base.handlers.size());
    entry.handlers.resize(length, nullptr);
    entry.parameterClassIDs.resize(length, 0);
    for (size_t m = 0; m < base.handlers.size(); ++m)
    {
        if (!entry.handlers[m] && base.handlers[m])
        {
            entry.handlers[m] = base.handlers[m];
            entry.parameterClassIDs[m] = ParameterOf(base, static_cast<int>(m));
        }
    }
    if (!entry.genericHandler)
    {
        entry.genericHandler = base.genericHandler;
        entry.canHandle = base.canHandle;
    }
}
}

MessageHandler& GetMessageHandler()
{
    static MessageHandler* handler = new MessageHandler();
    return *handler;
}

void MessageHandler::InitializeMessageIdentifiers()
{
    std::map<std::string, MessageIdentifier> sorted = MessageIdentifier::GetSortedMessages(false);
    m_Messages.clear();
    m_MessageIDs.clear();
    m_Messages.reserve(sorted.size());
    int counter = 0;
    for (auto& [name, identifier] : sorted)
    {
        // The map runs in name order, so the numbers depend on the set of names and not on
        // registration order. Each number is also the message's index in m_Messages.
        m_MessageIDs[name] = counter;
        m_Messages.push_back(identifier);
        m_Messages.back().messageID = counter;
        ++counter;
    }
    m_MessageCount = counter;
    if (std::vector<MessageIdentifier*>* registered = GetRegisteredMessageIdentifiers())
    {
        // The numbers are written back by name into the registered identifiers themselves, so
        // several that share a name get the same number.
        for (MessageIdentifier* identifier : *registered)
        {
            std::map<std::string, int>::iterator found = m_MessageIDs.find(identifier->messageName);
            if (found != m_MessageIDs.end())
                identifier->messageID = found->second;
        }
    }
}

void MessageHandler::Initialize(const std::vector<MessageClassEntry>& classEntries)
{
    m_ClassEntries = classEntries;
    m_ClassCount = static_cast<int>(m_ClassEntries.size());
    m_MessageCount = static_cast<int>(m_MessageIDs.size());
    m_DispatchBits.clear();
    // One bit per pair, at c + m * m_ClassCount: with 200 classes, message 3 of class 5 is bit
    // 605. m_Callbacks uses the same index.
    m_DispatchBits.resize(static_cast<uint32_t>(m_MessageCount * m_ClassCount), false);
    m_Callbacks.assign(static_cast<size_t>(m_MessageCount) * m_ClassCount, nullptr);
    for (int c = 0; c < m_ClassCount; ++c)
    {
        const MessageClassEntry& entry = m_ClassEntries[c];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            MessageCallback handler = HandlerOf(entry, m);
            // A filled slot does not mean that the class takes the message: the generic handler is
            // stored even for messages without kSendToScripts, whose bit stays false unless there
            // is a specific handler.
            m_Callbacks[static_cast<size_t>(m) * m_ClassCount + c] = handler ? handler : entry.genericHandler;
            const MessageIdentifier& message = m_Messages[m];
            bool takes = HandlerOf(entry, m) != nullptr ||
                         (entry.genericHandler && (message.options & MessageIdentifier::kSendToScripts));
            // A parameter class of 0 skips the check. On a mismatch the bit is cleared, though the
            // callback stays in its slot.
            const int parameter = ParameterOf(entry, m);
            if (takes && parameter != 0 && parameter != message.parameterClassID)
            {
                ErrorString(Format("The message: %s in the class with classID: %d uses a parameter type that is "
                                   "different from the message's parameter type: %d != %d.",
                                   message.messageName, c, parameter, message.parameterClassID));
                takes = false;
            }
            m_DispatchBits.set(c + m * m_ClassCount, takes);
        }
    }
    m_EverEnabledBits = m_DispatchBits;
    m_MayHandleGeneration++;
}

void MessageHandler::SetMessageEnabled(int classID, int messageID, bool enabled)
{
    if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
        return;
    const uint32_t bit = classID + messageID * m_ClassCount;
    m_DispatchBits.set(bit, enabled);
    // The ever-enabled bits are not cleared by disabling, so switching a message off and on again
    // leaves the generation alone; it moves only when a pair is enabled for the first time since
    // Initialize.
    if (enabled && !m_EverEnabledBits.test(bit))
    {
        m_EverEnabledBits.set(bit);
        m_MayHandleGeneration++;
    }
}

// Does not consult the dispatch bits, so a message disabled through SetMessageEnabled is still
// delivered here. Without a specific or generic handler the call does nothing.
void MessageHandler::HandleMessage(Object* receiver, int classID, int messageID, MessageData& data)
{
    if (classID < 0 || classID >= m_ClassCount)
        return;
    const MessageClassEntry& entry = m_ClassEntries[classID];
    if (MessageCallback handler = HandlerOf(entry, messageID))
        handler(receiver, messageID, data);
    else if (entry.genericHandler)
        entry.genericHandler(receiver, messageID, data);
}

bool MessageHandler::WillHandleMessage(Object* receiver, int classID, const MessageIdentifier& message)
{
    if (classID < 0 || classID >= m_ClassCount || message.messageID < 0)
        return false;
    const MessageClassEntry& entry = m_ClassEntries[classID];
    if (HandlerOf(entry, message.messageID))
        return true;
    // A generic handler counts only for messages sent to scripts. canHandle can then refuse for
    // this receiver; without one the answer is yes.
    if (entry.genericHandler && (message.options & MessageIdentifier::kSendToScripts))
    {
        MessageData empty;
        return entry.canHandle ? entry.canHandle(receiver, message.messageID, empty) : true;
    }
    return false;
}

MessageIdentifier MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    if (messageID < 0 || messageID >= static_cast<int>(m_Messages.size()))
    {
        return MessageIdentifier();
    }
    return m_Messages[messageID];
}

const char* MessageHandler::GetMessageName(int messageID) const
{
    if (messageID < 0 || messageID >= static_cast<int>(m_Messages.size()))
        return "";
    return m_Messages[messageID].messageName;
}

int MessageHandler::GetMessageParameterClassID(int messageID) const
{
    if (messageID < 0 || messageID >= static_cast<int>(m_Messages.size()))
        return 0;
    return m_Messages[messageID].parameterClassID;
}

int MessageHandler::MessageNameToID(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_MessageIDs.find(name);
    return found != m_MessageIDs.end() ? found->second : -1;
}

void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageCallback handler,
                            int parameterClassID)
{
    if (classID < 0 || message.messageID < 0)
    {
        ErrorString(Format("The message %s is not numbered yet; its handler for class %d is ignored",
                           message.messageName, classID));
        return;
    }
    MessageClassEntry& entry = RegistrationEntry(classID);
    if (entry.handlers.size() <= static_cast<size_t>(message.messageID))
    {
        entry.handlers.resize(message.messageID + 1, nullptr);
        entry.parameterClassIDs.resize(message.messageID + 1, 0);
    }
    // A second registration for the same class and message replaces the first. Slots skipped by
    // the resize stay null and can be filled from a base class.
    entry.handlers[message.messageID] = handler;
    entry.parameterClassIDs[message.messageID] = parameterClassID;
}

void RegisterAllMessagesHandler(int classID, MessageCallback genericHandler, CanHandleMessageCallback canHandle)
{
    if (classID < 0)
        return;
    MessageClassEntry& entry = RegistrationEntry(classID);
    entry.genericHandler = genericHandler;
    entry.canHandle = canHandle;
}

void InitializeMessageHandlers()
{
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(ClassID(Object), concrete, true);
    const int highest = concrete.empty() ? 0 : *std::max_element(concrete.begin(), concrete.end());
    std::vector<MessageClassEntry>& table = RegistrationTable();
    // Entries past the highest concrete class are kept: a handler registered there still reaches
    // the classes below it that derive from it.
    if (table.size() < static_cast<size_t>(highest) + 1)
        table.resize(highest + 1);

    std::vector<int> classes;
    Object::FindAllDerivedClasses(ClassID(Object), classes, false);
    for (int classID : classes)
    {
        // A class past the end of the table has nothing registered, as registering would have
        // grown the table.
        if (classID < 0 || static_cast<size_t>(classID) >= table.size())
            continue;
        // Walks from the nearest base upwards, so the nearest handler wins. The order of the
        // classes does not matter: a base that was filled in earlier only offers what the walk
        // would find further up. Object ends the walk, so its own handlers are not passed down.
        for (int base = Object::GetSuperClassID(classID); base != ClassID(Object); base = Object::GetSuperClassID(base))
        {
            if (static_cast<size_t>(base) < table.size())
                InheritFrom(table[classID], table[base]);
        }
    }
    GetMessageHandler().Initialize(table);
    // Handlers registered later gather in the emptied table, and another call would install those
    // alone.
    table.clear();
}
