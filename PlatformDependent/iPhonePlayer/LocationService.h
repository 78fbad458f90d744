#pragma once
// The last location and compass heading that the platform reported, and the
// settings with which location updates are to be started.

#include "Platform/CoreLocation/CLLocationManager.h"

enum LocationServiceStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};

struct LocationServiceRecord
{
    int locationStatus = kLocationServiceStopped;
    int headingStatus = kLocationServiceStopped;
    float desiredAccuracy = (float)kCLLocationAccuracyKilometer;
    float distanceFilter = 500.0f;
    double locationTimeStamp = 0;
    float latitude = 0, longitude = 0, altitude = 0;
    float horizontalAccuracy = 0, verticalAccuracy = 0;
    float magneticHeading = 0, trueHeading = 0;
    float rawHeadingX = 0, rawHeadingY = 0, rawHeadingZ = 0;
    double headingTimeStamp = 0;
};

LocationServiceRecord& GetLocationServiceRecord();

class LocationServiceDelegate : public CLLocationManagerDelegate
{
public:
    void DidUpdateToLocation(CLLocationManager* manager, const CLLocation& location, const CLLocation* previous) override;
    void DidUpdateHeading(CLLocationManager* manager, const CLHeading& heading) override;
    void DidFailWithError(CLLocationManager* manager, int errorCode) override;
    // The platform's calibration screen is never shown.
    bool ShouldDisplayHeadingCalibration(CLLocationManager* manager) override { return false; }
};

// Starts the updates once, with the record's accuracy and distance filter, so that
// what the device reports reaches the record.
void StartLocationService();

// Degrees added to a heading so that it reads against the screen's top in this orientation.
float HeadingCorrectionForOrientation(int orientation);
