/*
 * Keeps a list of the living location managers and passes each reported position, heading or
 * failure to their delegates. Managers enter the list on construction and leave it on destruction;
 * reports run on the caller's thread, without a lock.
 */
#include "Platform/CoreLocation/CLLocationManager.h"

#include <algorithm>

const double kCLLocationAccuracyKilometer = 1000.0;

namespace
{
std::vector<CLLocationManager*>& Managers()
{
    // Built on first use, so it exists even for a manager constructed during static
    // initialisation.
    static std::vector<CLLocationManager*> managers;
    return managers;
}
}

CLLocationManager::CLLocationManager() { Managers().push_back(this); }

CLLocationManager::~CLLocationManager()
{
    Managers().erase(std::remove(Managers().begin(), Managers().end(), this), Managers().end());
}

void CLLocationManager::ReportLocation(const CLLocation& location)
{
    // Loops over a copy, because a delegate may create a manager and so change the list.
    for (CLLocationManager* manager : std::vector<CLLocationManager*>(Managers()))
    {
        // Saved before m_Last is overwritten; a manager's first report passes null instead.
        CLLocation previous = manager->m_Last;
        bool hadPrevious = manager->m_HasLast;
        manager->m_Last = location;
        manager->m_HasLast = true;
        if (manager->delegate)
            manager->delegate->DidUpdateToLocation(manager, location, hadPrevious ? &previous : nullptr);
    }
}

void CLLocationManager::ReportHeading(const CLHeading& heading)
{
    for (CLLocationManager* manager : std::vector<CLLocationManager*>(Managers()))
        if (manager->delegate)
            manager->delegate->DidUpdateHeading(manager, heading);
}

void CLLocationManager::ReportFailure(int errorCode)
{
    for (CLLocationManager* manager : std::vector<CLLocationManager*>(Managers()))
        if (manager->delegate)
            manager->delegate->DidFailWithError(manager, errorCode);
}
