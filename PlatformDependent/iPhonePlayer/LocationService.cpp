/*
 * Core Location's callbacks are copied into one process-wide record, with location and heading
 * each keeping their own status and time stamp. The manager is created on the first start and
 * takes its accuracy and distance filter from the same record, so these must be set before that
 * call.
 */
#include "PlatformDependent/iPhonePlayer/LocationService.h"

#include <cmath>

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

LocationServiceRecord& GetLocationServiceRecord()
{
    static LocationServiceRecord record;
    return record;
}

float HeadingCorrectionForOrientation(int orientation)
{
    switch (orientation)
    {
    case 2: return -180.0f;
    case 3: return -270.0f;
    case 4: return -90.0f;
    default: return 0.0f;
    }
}

void LocationServiceDelegate::DidUpdateToLocation(CLLocationManager*, const CLLocation& location, const CLLocation*)
{
    LocationServiceRecord& record = GetLocationServiceRecord();
    record.locationStatus = kLocationServiceRunning;
    record.latitude = (float)location.latitude;
    record.longitude = (float)location.longitude;
    record.altitude = (float)location.altitude;
    record.horizontalAccuracy = (float)location.horizontalAccuracy;
    record.verticalAccuracy = (float)location.verticalAccuracy;
    record.locationTimeStamp = location.timestamp;
}

void LocationServiceDelegate::DidUpdateHeading(CLLocationManager*, const CLHeading& heading)
{
    // The cast gives null when there is no manager or one of another type; orientation 1 then
    // stands in, which means no correction.
    ScreenManagerIPhone* screen = dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
    double correction = HeadingCorrectionForOrientation(screen ? screen->GetCurrentOrientation() : 1);
    LocationServiceRecord& record = GetLocationServiceRecord();
    record.headingStatus = kLocationServiceRunning;
    // Adding 360 keeps the sum positive, since the largest correction is -270, and fmod brings it
    // back below 360. A heading of 10 in orientation 3 becomes 10 + 360 - 270 = 100; a heading of
    // 300 in orientation 1 becomes 660 and then 300.
    record.magneticHeading = std::fmod((float)(heading.magneticHeading + 360.0 + correction), 360.0f);
    record.trueHeading = std::fmod((float)(heading.trueHeading + 360.0 + correction), 360.0f);
    record.rawHeadingX = (float)heading.x;
    record.rawHeadingY = (float)heading.y;
    record.rawHeadingZ = (float)heading.z;
    record.headingTimeStamp = heading.timestamp;
}

void LocationServiceDelegate::DidFailWithError(CLLocationManager*, int)
{
    LocationServiceRecord& record = GetLocationServiceRecord();
    // Only the statuses change: the last readings and their time stamps stay, and the next update
    // of either kind sets its own status back to running.
    record.locationStatus = kLocationServiceFailed;
    record.headingStatus = kLocationServiceFailed;
}

void StartLocationService()
{
    static CLLocationManager* manager = nullptr;
    static LocationServiceDelegate delegate;
    // Later calls return here, so changes made to the record's settings after the first call do
    // not reach the manager.
    if (manager)
        return;
    manager = new CLLocationManager();
    manager->desiredAccuracy = GetLocationServiceRecord().desiredAccuracy;
    manager->distanceFilter = GetLocationServiceRecord().distanceFilter;
    manager->delegate = &delegate;
}
