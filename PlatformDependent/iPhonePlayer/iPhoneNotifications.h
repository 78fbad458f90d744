#pragma once
// What the system reports about notifications: the remote registration's token
// or error, and the local and remote notifications received, kept in arrival order.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UILocalNotification.h"

struct NotificationRecord
{
    std::string alertBody;
    bool hasAction = true;
    int badgeNumber = 0;
    std::string soundName;
    // Null until the payload has a key other than "aps".
    std::unique_ptr<PropertyList> userInfo;
};

// Fills the record from a payload. Entries of the wrong type are refused one by
// one (each logged) and the rest still read; false when anything was refused.
bool ParseNotificationPayload(NotificationRecord& record, const PropertyList& payload);

void StoreDeviceToken(const std::vector<uint8_t>& token);
const std::vector<uint8_t>& GetDeviceToken();
// Null for an error without a description: "unknown error".
void StoreRegistrationError(const char* localizedDescription);
const std::string& GetRegistrationError();

void QueueRemoteNotification(const PropertyList& payload);
void QueueLocalNotification(const UILocalNotification& notification);
const std::vector<std::unique_ptr<NotificationRecord>>& GetRemoteNotifications();
const std::vector<std::unique_ptr<UILocalNotification>>& GetLocalNotifications();
void ClearNotificationQueues();

// The repeat calendars of local notifications: numbers 0 to 6 always, 7 to 10 from OS 4.0.
const std::map<int, std::string>& GetCalendarIdentifiers();
const std::map<std::string, int>& GetCalendarNumbers();
// Builds both tables for the given OS version (start-up uses the device's).
void BuildCalendarMaps(const std::string& systemVersion);
