/*
 * Numbers the notification messages when the manager is constructed and keeps one set of observers
 * per number. Adding, removing and posting all find their set through SetOf, which reports an
 * error and yields null for a message that is not a notification. Within a set the key is the
 * observed object's instance ID, or 0 for none.
 */
#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/Utilities/LogAssert.h"

NotificationManager::NotificationManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    std::map<std::string, MessageIdentifier> sorted = MessageIdentifier::GetSortedMessages(true);
    std::map<std::string, int> numbers;
    int counter = 0;
    for (auto& entry : sorted)
        numbers[entry.first] = counter++;
    if (std::vector<MessageIdentifier*>* registered = GetRegisteredMessageIdentifiers())
    {
        for (MessageIdentifier* identifier : *registered)
        {
            std::map<std::string, int>::iterator found = numbers.find(identifier->messageName);
            // Records that share a name get the same ID. The option is tested again because an
            // ordinary message of that name must keep the message handler's number.
            if (found != numbers.end() && (identifier->options & MessageIdentifier::kUseNotificationManager))
                identifier->messageID = found->second;
        }
    }
    m_Observers.resize(numbers.size());
}

NotificationManager::ObserverSet* NotificationManager::SetOf(const MessageIdentifier& message)
{
    // The option is tested as well as the range, because an ordinary message's ID could also fall
    // inside m_Observers.
    if (!(message.options & MessageIdentifier::kUseNotificationManager) || message.messageID < 0 ||
        message.messageID >= static_cast<int>(m_Observers.size()))
    {
        ErrorString(std::string("The message ") + message.messageName + " is not a notification");
        return nullptr;
    }
    return &m_Observers[message.messageID];
}

void NotificationManager::AddObserver(const MessageIdentifier& message, NotificationCallback callback, void* userData,
                                      Object* observed)
{
    if (ObserverSet* set = SetOf(message))
        set->insert(std::make_pair(observed ? observed->GetInstanceID() : 0, Observer{userData, callback}));
}

bool NotificationManager::RemoveObserver(const MessageIdentifier& message, void* userData)
{
    ObserverSet* set = SetOf(message);
    if (!set)
        return false;
    bool removed = false;
    for (ObserverSet::iterator it = set->begin(); it != set->end();)
    {
        if (it->second.userData == userData)
        {
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            it = set->erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* sender)
{
    ObserverSet* set = SetOf(message);
    if (!set)
        return;
    // lower_bound finds the first key not below the sender's. With keys 5, 5, 9, sender 5 gets the
    // earlier of its two entries; sender 7 lands on 9 and the equality test rejects it. Nothing
    // reads the set after the callback, so the callback may remove its own entry.
    ObserverSet::iterator first = set->lower_bound(sender ? sender->GetInstanceID() : 0);
    if (first != set->end() && first->first == (sender ? sender->GetInstanceID() : 0))
        first->second.callback(sender, first->second.userData);
}

NotificationManager* GetNotificationManagerPtr()
{
    return static_cast<NotificationManager*>(GetManagerByIndex(ManagerContext::kNotificationManager));
}

NotificationManager& GetNotificationManager()
{
    // Dereferences without a test, so the manager must already exist.
    return *GetNotificationManagerPtr();
}

IMPLEMENT_CLASS(NotificationManager)
