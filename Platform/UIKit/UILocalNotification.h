#pragma once
#include <string>

#include "Platform/Foundation/PropertyList.h"

// A notification the application schedules for a time of the host clock.
struct UILocalNotification
{
	double fireDate = 0;
	std::string timeZone;
	int repeatInterval = 0;
	std::string repeatCalendar;
	std::string alertBody;
	std::string alertAction;
	bool hasAction = true;
	std::string alertLaunchImage;
	std::string soundName;
	int applicationIconBadgeNumber = 0;
	PropertyList userInfo;
};
