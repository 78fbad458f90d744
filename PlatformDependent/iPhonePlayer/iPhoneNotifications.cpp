/*
 * Turns remote notification payloads into records and keeps them, with local notifications, the
 * device token, the registration error and the calendar maps, in one store. A payload passes from
 * ParseNotificationPayload to ReadAps and on to ReadAlert; an entry of the wrong type is warned
 * about and skipped while the others are still read. The queues own their records until
 * ClearNotificationQueues. The getters return references into the store, so callers see later
 * changes.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneNotifications.h"

#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/UIDevice.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct NotificationStores
{
    std::vector<uint8_t> deviceToken;
    std::string registrationError;
    std::vector<std::unique_ptr<NotificationRecord>> remote;
    std::vector<std::unique_ptr<UILocalNotification>> local;
    std::map<int, std::string> calendarIdentifiers;
    std::map<std::string, int> calendarNumbers;
};

// Built on first use, so it exists when the static object at the end fills the calendar maps
// during start-up.
NotificationStores& Stores()
{
    static NotificationStores stores;
    return stores;
}

// The position is the calendar's number, and versions before 4.0 get only the first seven, so
// reordering would change both.
const char* const kCalendars[] = {
    "gregorian", "buddhist", "chinese", "hebrew", "islamic", "islamic-civil", "japanese",
    "roc", "persian", "indian", "iso8601",
};
const int kCalendarsBeforeOS4 = 7;

void RefuseEntry(const std::string& name, const char* expected)
{
    WarningString(Format("Notification payload: '%s' is not %s; the entry is ignored", name.c_str(), expected));
}

bool ReadString(const PropertyList& value, const std::string& name, std::string& out)
{
    if (value.type != PropertyList::kString)
    {
        RefuseEntry(name, "a text");
        return false;
    }
    out = value.string;
    return true;
}

bool ReadAlert(NotificationRecord& record, const PropertyList& alert)
{
    if (alert.type != PropertyList::kDictionary)
        return ReadString(alert, "aps.alert", record.alertBody);
    bool ok = true;
    // The &= form runs the reader in any case, so one refused entry does not stop the ones after
    // it.
    if (const PropertyList* body = alert.Find("body"))
        ok &= ReadString(*body, "aps.alert.body", record.alertBody);
    if (const PropertyList* showView = alert.Find("show-view"))
    {
        // An integer is accepted too, nonzero meaning true; without the key the record keeps its
        // value.
        if (showView->type == PropertyList::kBoolean)
            record.hasAction = showView->boolean;
        else if (showView->type == PropertyList::kInteger)
            record.hasAction = showView->integer != 0;
        else
        {
            RefuseEntry("aps.alert.show-view", "a boolean");
            ok = false;
        }
    }
    return ok;
}

bool ReadAps(NotificationRecord& record, const PropertyList& aps)
{
    if (aps.type != PropertyList::kDictionary)
    {
        RefuseEntry("aps", "a dictionary");
        return false;
    }
    bool ok = true;
    if (const PropertyList* alert = aps.Find("alert"))
        ok &= ReadAlert(record, *alert);
    if (const PropertyList* badge = aps.Find("badge"))
    {
        // The range is checked before the cast: 3000000000 would not fit an int and is refused.
        if (badge->type == PropertyList::kInteger && badge->integer >= INT32_MIN && badge->integer <= INT32_MAX)
            record.badgeNumber = (int)badge->integer;
        else
        {
            RefuseEntry("aps.badge", "an integer");
            ok = false;
        }
    }
    if (const PropertyList* sound = aps.Find("sound"))
        ok &= ReadString(*sound, "aps.sound", record.soundName);
    return ok;
}
}

// False means that something was refused, yet the record still holds what could be read.
bool ParseNotificationPayload(NotificationRecord& record, const PropertyList& payload)
{
    if (payload.type != PropertyList::kDictionary)
    {
        RefuseEntry("payload", "a dictionary");
        return false;
    }
    bool ok = true;
    for (const auto& entry : payload.dictionary)
    {
        if (entry.key == "aps")
        {
            ok &= ReadAps(record, entry.value);
            continue;
        }
        // Made for the first key other than aps, so a payload without such keys leaves userInfo as
        // it was.
        if (!record.userInfo)
        {
            record.userInfo.reset(new PropertyList());
            record.userInfo->type = PropertyList::kDictionary;
        }
        record.userInfo->dictionary.push_back(entry);
    }
    return ok;
}

void StoreDeviceToken(const std::vector<uint8_t>& token) { Stores().deviceToken = token; }
const std::vector<uint8_t>& GetDeviceToken() { return Stores().deviceToken; }

void StoreRegistrationError(const char* localizedDescription)
{
    Stores().registrationError = localizedDescription ? localizedDescription : "unknown error";
}

const std::string& GetRegistrationError() { return Stores().registrationError; }

void QueueRemoteNotification(const PropertyList& payload)
{
    std::unique_ptr<NotificationRecord> record(new NotificationRecord());
    // The result is ignored, so a payload with refused entries is still queued with what could be
    // read.
    ParseNotificationPayload(*record, payload);
    Stores().remote.push_back(std::move(record));
}

void QueueLocalNotification(const UILocalNotification& notification)
{
    Stores().local.emplace_back(new UILocalNotification(notification));
}

const std::vector<std::unique_ptr<NotificationRecord>>& GetRemoteNotifications() { return Stores().remote; }
const std::vector<std::unique_ptr<UILocalNotification>>& GetLocalNotifications() { return Stores().local; }

void ClearNotificationQueues()
{
    // Frees the records, so pointers taken from the queues must not be used after this.
    Stores().remote.clear();
    Stores().local.clear();
}

const std::map<int, std::string>& GetCalendarIdentifiers() { return Stores().calendarIdentifiers; }
const std::map<std::string, int>& GetCalendarNumbers() { return Stores().calendarNumbers; }

void BuildCalendarMaps(const std::string& systemVersion)
{
    NotificationStores& stores = Stores();
    // Cleared first, so that a rebuild for an older version drops the calendars it lacks.
    stores.calendarIdentifiers.clear();
    stores.calendarNumbers.clear();
    // Version 4.0 gives eleven calendars, 3.2 gives seven.
    int count = CompareVersionNumbers(systemVersion, "4.0") >= 0 ? (int)(sizeof(kCalendars) / sizeof(kCalendars[0])) : kCalendarsBeforeOS4;
    for (int number = 0; number < count; number++)
    {
        stores.calendarIdentifiers[number] = kCalendars[number];
        stores.calendarNumbers[kCalendars[number]] = number;
    }
}

namespace
{
// The constructor of the static object runs during start-up, so the maps are filled without an
// explicit call.
struct CalendarMapsAtStart
{
    CalendarMapsAtStart() { BuildCalendarMaps(UIDevice::CurrentDevice().systemVersion); }
} gCalendarMapsAtStart;
}
