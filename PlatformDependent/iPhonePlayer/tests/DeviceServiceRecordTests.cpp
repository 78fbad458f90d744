// Notification payloads and calendars, and the location record.
#include <cmath>
#include <gtest/gtest.h>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "PlatformDependent/iPhonePlayer/MinimalShellEngine.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/iPhoneNotifications.h"

// Runs each table row through the JSON reader and ParseNotificationPayload into a fresh
// NotificationRecord. The return value says whether the payload was well typed, while the record
// still holds whatever could be read, so the fields are compared even when a row is refused.
TEST(NotificationPayload, ParsesAlertsBadgesSoundsAndUserInfoAndRefusesWrongTypes)
{
    struct Case
    {
        const char* json;
        bool accepted;
        const char* body;
        bool hasAction;
        int badge;
        const char* sound;
        const char* userInfoKeys;   // in payload order
    };
    // What a row leaves out keeps its default: no text, badge 0 and hasAction true. A number is
    // accepted for show-view, a string is not. The badge 12345678901 is past the 32-bit maximum of
    // 2147483647, so it is refused and stays 0 instead of wrapping.
    const Case cases[] = {
        { R"({"aps":{"alert":"Hi"}})", true, "Hi", true, 0, "", "" },
        { R"({"aps":{"alert":{"body":"Hi","show-view":false}}})", true, "Hi", false, 0, "", "" },
        { R"({"aps":{"badge":3,"sound":"ping.caf"},"id":7})", true, "", true, 3, "ping.caf", "id" },
        { R"({"id":7,"from":"ann"})", true, "", true, 0, "", "id,from" },
        { R"({"aps":{"alert":{"show-view":1}}})", true, "", true, 0, "", "" },
        // Wrongly typed entries are refused one by one; the rest still reads.
        { R"({"aps":{"alert":5,"badge":2}})", false, "", true, 2, "", "" },
        { R"({"aps":{"alert":{"body":["x"]},"badge":"3","sound":"s.caf"}})", false, "", true, 0, "s.caf", "" },
        { R"({"aps":{"alert":{"body":"b","show-view":"no"}}})", false, "b", true, 0, "", "" },
        { R"({"aps":{"badge":12345678901}})", false, "", true, 0, "", "" },
        { R"({"aps":"text","n":1})", false, "", true, 0, "", "n" },
        { R"([1,2])", false, "", true, 0, "", "" },
    };
    for (const Case& c : cases)
    {
        PropertyList payload;
        std::string error;
        ASSERT_TRUE(ParsePropertyListJSON(c.json, payload, error)) << c.json << ": " << error;
        NotificationRecord record;
        EXPECT_EQ(c.accepted, ParseNotificationPayload(record, payload)) << c.json;
        EXPECT_EQ(c.body, record.alertBody) << c.json;
        EXPECT_EQ(c.hasAction, record.hasAction) << c.json;
        EXPECT_EQ(c.badge, record.badgeNumber) << c.json;
        EXPECT_EQ(c.sound, record.soundName) << c.json;
        std::string keys;
        // userInfo may be null, which gives the same empty key list as a dictionary without
        // entries. For id and from the loop builds "id,from"; the aps entry is expected in none of
        // the rows.
        if (record.userInfo)
            for (const auto& entry : record.userInfo->dictionary)
                keys += (keys.empty() ? "" : ",") + entry.key;
        EXPECT_EQ(c.userInfoKeys, keys) << c.json;
    }

    PropertyList payload;
    std::string error;
    ASSERT_TRUE(ParsePropertyListJSON(R"({"aps":{},"id":7})", payload, error));
    NotificationRecord record;
    ParseNotificationPayload(record, payload);
    ASSERT_TRUE(record.userInfo);
    EXPECT_EQ(7, record.userInfo->Find("id")->integer);

    for (const char* malformed : { "", "{", "{\"aps\":}", "nul", "[1,2" })
        EXPECT_FALSE(ParsePropertyListJSON(malformed, payload, error)) << malformed;
    // The brackets balance, 100 open and 100 closed, so the depth alone can make this text fail.
    std::string deep(100, '[');
    EXPECT_FALSE(ParsePropertyListJSON(deep + std::string(100, ']'), payload, error)) << "nesting beyond the limit";
}

TEST(NotificationStores, RegistrationTextsAndCalendarTables)
{
    StoreRegistrationError(nullptr);
    EXPECT_EQ("unknown error", GetRegistrationError());
    StoreRegistrationError("no network");
    EXPECT_EQ("no network", GetRegistrationError());

    // The tables follow the system version given: 7 calendars for 3.2 and 11 for 4.0. They are two
    // directions of one mapping, number to name and name to number, so a calendar has to be
    // entered in both.
    BuildCalendarMaps("3.2");
    EXPECT_EQ(7u, GetCalendarIdentifiers().size());
    EXPECT_EQ(7u, GetCalendarNumbers().size());
    BuildCalendarMaps("4.0");
    EXPECT_EQ(11u, GetCalendarIdentifiers().size());
    EXPECT_EQ("gregorian", GetCalendarIdentifiers().at(0));
    EXPECT_EQ(10, GetCalendarNumbers().at("iso8601"));
}

TEST(LocationService, HeadingsReadAgainstTheScreenAndFailuresStopBoth)
{
    // The engine is set before the screen manager is made and cleared after it is cleaned up, at
    // the end of the test; the engine is a local, so its pointer must not outlive this scope.
    MinimalShellEngine engine;
    SetShellEngine(&engine);
    InitScreenManager();
    CLLocationManager manager;
    LocationServiceDelegate delegate;
    manager.delegate = &delegate;
    LocationServiceRecord& record = GetLocationServiceRecord();
    // The record is shared by the process, so these defaults hold only while nothing that ran
    // earlier has changed them.
    EXPECT_EQ(500.0f, record.distanceFilter);
    EXPECT_EQ(1000.0f, record.desiredAccuracy);

    struct Case { int orientation; double magnetic; float expected; };
    // Orientations 1 to 4 add 0, 180, 90 and 270 degrees to the reading, and the sum wraps at 360:
    // 359 in orientation 3 gives 449, which becomes 89.
    const Case cases[] = { { 1, 10, 10 }, { 2, 10, 190 }, { 3, 10, 100 }, { 4, 10, 280 }, { 3, 359, 89 } };
    for (const Case& c : cases)
    {
        GetScreenManagerIPhone().SetCurrentOrientation(c.orientation);
        CLHeading heading;
        heading.magneticHeading = c.magnetic;
        heading.trueHeading = c.magnetic + 1;
        heading.x = 1.5;
        heading.timestamp = 42;
        CLLocationManager::ReportHeading(heading);
        EXPECT_FLOAT_EQ(c.expected, record.magneticHeading) << c.orientation;
        EXPECT_FLOAT_EQ(std::fmod(c.expected + 1, 360.0f), record.trueHeading) << c.orientation;
        EXPECT_EQ(kLocationServiceRunning, record.headingStatus);
        EXPECT_FLOAT_EQ(1.5f, record.rawHeadingX);
        EXPECT_EQ(42.0, record.headingTimeStamp);
    }

    CLLocationManager::ReportFailure(1);
    EXPECT_EQ(kLocationServiceFailed, record.locationStatus);
    EXPECT_EQ(kLocationServiceFailed, record.headingStatus);
    CLLocation location;
    location.latitude = 52.5;
    location.longitude = 13.25;
    location.altitude = 34;
    location.horizontalAccuracy = 5;
    location.timestamp = 1700000000.5;
    CLLocationManager::ReportLocation(location);
    EXPECT_EQ(kLocationServiceRunning, record.locationStatus);
    EXPECT_EQ(kLocationServiceFailed, record.headingStatus) << "only the location status comes back";
    EXPECT_FLOAT_EQ(52.5f, record.latitude);
    EXPECT_FLOAT_EQ(13.25f, record.longitude);
    EXPECT_FLOAT_EQ(34.0f, record.altitude);
    // Compared as an exact double: floats near 1.7 billion lie 128 apart, so a time kept as a
    // float would lose the half second and more.
    EXPECT_EQ(1700000000.5, record.locationTimeStamp);
    CleanupScreenManager();
    SetShellEngine(nullptr);
}
