#pragma once
// Observers of one message posted by one particular object ("OnDestroyedComponent").

#include <map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

class NotificationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NotificationManager, GlobalGameManager)
public:
    typedef void (*NotificationCallback)(Object* sender, void* userData);

    NotificationManager(MemLabelId label, ObjectCreationMode mode);

    // A null observed object registers for posts without a sender.
    void AddObserver(const MessageIdentifier& message, NotificationCallback callback, void* userData,
                     Object* observed);
    // Removes every entry with this user data; returns whether there was one.
    bool RemoveObserver(const MessageIdentifier& message, void* userData);
    // Calls the earliest observer registered for the sender only.
    void PostNotification(const MessageIdentifier& message, Object* sender);

private:
    struct Observer
    {
        void* userData;
        NotificationCallback callback;
    };
    // By observed instance ID; equal keys keep their registration order.
    typedef std::multimap<int, Observer> ObserverSet;

    ObserverSet* SetOf(const MessageIdentifier& message);

    std::vector<ObserverSet> m_Observers;
};

NotificationManager& GetNotificationManager();
NotificationManager* GetNotificationManagerPtr();
