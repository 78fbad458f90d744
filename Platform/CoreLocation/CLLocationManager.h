#pragma once
// The location manager of the host. Positions and headings come from the
// launcher's timeline (or a test), handed to every manager's delegate.

#include <vector>

extern const double kCLLocationAccuracyKilometer;

struct CLLocation
{
    double latitude = 0, longitude = 0, altitude = 0;
    double horizontalAccuracy = 0, verticalAccuracy = 0;
    double timestamp = 0;   // seconds since 1970
};

struct CLHeading
{
    double magneticHeading = 0, trueHeading = 0;
    double x = 0, y = 0, z = 0;
    double timestamp = 0;
};

class CLLocationManager;

class CLLocationManagerDelegate
{
public:
    virtual ~CLLocationManagerDelegate() {}
    virtual void DidUpdateToLocation(CLLocationManager* manager, const CLLocation& location, const CLLocation* previous) {}
    virtual void DidUpdateHeading(CLLocationManager* manager, const CLHeading& heading) {}
    virtual void DidFailWithError(CLLocationManager* manager, int errorCode) {}
    virtual bool ShouldDisplayHeadingCalibration(CLLocationManager* manager) { return true; }
};

class CLLocationManager
{
public:
    CLLocationManager();
    ~CLLocationManager();

    CLLocationManagerDelegate* delegate = nullptr;
    double desiredAccuracy = kCLLocationAccuracyKilometer;
    double distanceFilter = -1;

    // The device's reports, for every manager.
    static void ReportLocation(const CLLocation& location);
    static void ReportHeading(const CLHeading& heading);
    static void ReportFailure(int errorCode);

private:
    CLLocation m_Last;
    bool m_HasLast = false;
};
