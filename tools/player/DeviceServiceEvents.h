#pragma once
// The timeline's events of the device services: what a person or the device
// does to the keyboard, location, notifications, the banner, the web view and
// authorization prompts.
//   <frame> keyboard-type [text]      the text now in the shown edit control
//   <frame> keyboard-return | keyboard-done | keyboard-cancel
//   <frame> location <latitude> <longitude> [altitude horizontal-accuracy vertical-accuracy]
//   <frame> heading <magnetic> <true> [x y z]
//   <frame> location-fail
//   <frame> remote-registered <hex token> | remote-register-fail [text]
//   <frame> remote-notification <JSON payload>
//   <frame> local-notification <seconds> [alert text]   due that long after, by the host clock
//   <frame> ad-load | ad-fail <code> [text] | ad-tap <stay|leave> | ad-finish
//   <frame> webview <url> | webview-loaded | webview-fail [text] | webview-close
//   <frame> authorize <yes|no>        answers the pending authorization prompt

#include <string>
#include <vector>

struct DeviceServiceEvent
{
    std::string name;
    std::vector<double> numbers;
    std::string text;
};

// False with a reason when the name is no device event or its arguments do not fit.
bool ParseDeviceServiceEvent(const std::string& name, const std::string& arguments, DeviceServiceEvent& event, std::string& why);
bool IsDeviceServiceEventName(const std::string& name);

// Delivers the event as the device would, on the main thread.
void DeliverDeviceServiceEvent(const DeviceServiceEvent& event);
// Called once a frame: local notifications whose time has come arrive.
void DeliverDueLocalNotifications();
