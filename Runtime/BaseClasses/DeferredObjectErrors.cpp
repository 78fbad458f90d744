/*
 * Keeps error records, one per instance ID, until the object concerned is destroyed. Add stores a
 * heap-allocated Record in m_Records and hands the same pointer to the notification manager as
 * user data. OnComponentDestroyed gets that pointer back and uses it to find, unregister and free
 * the record.
 */
#include "Runtime/BaseClasses/DeferredObjectErrors.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/PPtr.h"

DeferredObjectErrors& DeferredObjectErrors::Get()
{
    // Allocated once and not deleted, so objects destroyed during static destruction can still
    // reach it.
    static DeferredObjectErrors* errors = new DeferredObjectErrors();
    return *errors;
}

void DeferredObjectErrors::Add(int instanceID, const std::string& message)
{
    Object* object = PPtr<Object>::FromInstanceID(instanceID).Dereference();
    const int key = object ? object->GetInstanceID() : 0;
    for (const Record* record : m_Records)
    {
        if (record->instanceID == key)
            return;
    }
    Record* record = new Record{key, message};
    m_Records.push_back(record);
    if (NotificationManager* notifications = GetNotificationManagerPtr())
        notifications->AddObserver(kOnDestroyedComponent, &DeferredObjectErrors::OnComponentDestroyed, record, object);
}

void DeferredObjectErrors::OnComponentDestroyed(Object* sender, void* userData)
{
    Record* record = static_cast<Record*>(userData);
    std::vector<Record*>& records = Get().m_Records;
    std::vector<Record*>::iterator found = std::find(records.begin(), records.end(), record);
    if (found == records.end())
        return;
    // The observer is registered under the record's address, so it is removed before the record is
    // freed.
    if (NotificationManager* notifications = GetNotificationManagerPtr())
        notifications->RemoveObserver(kOnDestroyedComponent, record);
    records.erase(found);
    delete record;
}
