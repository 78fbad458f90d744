/*
 * Turns timeline events into what a person or the device would do, in two steps. Parsing looks the
 * name up in one table of argument shapes and fills an event with numbers and text, or gives a
 * reason for refusing. Delivery then picks a branch by the same name and calls the keyboard,
 * location, notification, banner, web view or authorization code, relying on the number counts
 * that parsing checked. Local notifications are only scheduled there; a separate call each frame
 * hands over those that are due.
 */
#include "tools/player/DeviceServiceEvents.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "Classes/WebViewController.h"
#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Foundation/HostClock.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITextInput.h"
#include "Platform/iAd/ADBannerView.h"
#include "Classes/Keyboard.h"
#include "Runtime/Misc/UserAuthorizationManager.h"

namespace
{
enum Arguments
{
    kNone,
    kText,        // the rest of the line, may be empty
    kNumberText,  // a number, then the rest of the line
    kNumbers,     // two to five numbers
    kChoice,      // one word of a fixed set
};

// The number limits are read only for kNumbers; kNumberText reads one number whatever they say.
// kChoice needs at least two choices, because the error message names the first two.
struct EventShape
{
    Arguments arguments;
    int minNumbers = 0;
    int maxNumbers = 0;
    std::vector<std::string> choices;
};

const std::map<std::string, EventShape>& Shapes()
{
    // Built on the first call and shared by the name check and the parser. A new event needs a row
    // here and a branch in DeliverDeviceServiceEvent, where a name without a branch does nothing.
    static const std::map<std::string, EventShape> shapes = {
        { "keyboard-type", { kText } }, { "keyboard-return", { kNone } }, { "keyboard-done", { kNone } },
        { "keyboard-cancel", { kNone } },
        { "location", { kNumbers, 2, 5 } }, { "heading", { kNumbers, 2, 5 } }, { "location-fail", { kNone } },
        { "remote-registered", { kText } }, { "remote-register-fail", { kText } },
        { "remote-notification", { kText } }, { "local-notification", { kNumberText, 1, 1 } },
        { "ad-load", { kNone } }, { "ad-fail", { kNumberText, 1, 1 } }, { "ad-tap", { kChoice, 0, 0, { "stay", "leave" } } },
        { "ad-finish", { kNone } },
        { "webview", { kText } }, { "webview-loaded", { kNone } }, { "webview-fail", { kText } }, { "webview-close", { kNone } },
        { "authorize", { kChoice, 0, 0, { "yes", "no" } } },
    };
    return shapes;
}

std::string Trimmed(const std::string& text)
{
    // A carriage return counts as blank, so lines with Windows ends parse alike. For "  hi\r"
    // first is 2 and last is 3, which leaves two characters.
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool ReadNumber(std::istringstream& in, double& value)
{
    std::string word;
    if (!(in >> word))
        return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // The whole word has to be a number: "12" passes, while "12x" stops strtod at the x and fails.
    return end && *end == 0;
}

std::vector<uint8_t> BytesFromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    // "0aff" gives the bytes 10 and 255. A last digit without a partner is left out.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back((uint8_t)std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}

// The web pages that the timeline opened, closed or not.
std::vector<std::unique_ptr<WebViewController>>& WebPages()
{
    // Pages are held by pointer, so their addresses stay the same when the vector grows.
    static std::vector<std::unique_ptr<WebViewController>> pages;
    return pages;
}
}

bool IsDeviceServiceEventName(const std::string& name)
{
    return Shapes().count(name) != 0;
}

// Numbers are appended, so the caller passes a fresh event. After a false return the event may
// already hold its name and some numbers, and is not fit for delivery.
bool ParseDeviceServiceEvent(const std::string& name, const std::string& arguments, DeviceServiceEvent& event, std::string& why)
{
    auto found = Shapes().find(name);
    if (found == Shapes().end())
    {
        why = "unknown event \"" + name + "\"";
        return false;
    }
    const EventShape& shape = found->second;
    event.name = name;
    std::istringstream in(arguments);
    switch (shape.arguments)
    {
    case kNone:
        if (!Trimmed(arguments).empty())
        {
            why = name + " takes no arguments";
            return false;
        }
        return true;
    case kText:
        event.text = Trimmed(arguments);
        return true;
    case kNumberText:
    {
        double value;
        if (!ReadNumber(in, value))
        {
            why = "expected: " + name + " <number> [text]";
            return false;
        }
        event.numbers.push_back(value);
        // Only the first word was taken as the number; the rest of the line is the text. "3 no ad
        // today" gives 3 and "no ad today", and a bare "3" gives an empty text.
        std::string rest;
        std::getline(in, rest);
        event.text = Trimmed(rest);
        return true;
    }
    case kNumbers:
    {
        double value;
        while (ReadNumber(in, value))
            event.numbers.push_back(value);
        int count = (int)event.numbers.size();
        if (count < shape.minNumbers || count > shape.maxNumbers || !in.eof())
        {
            why = "expected " + std::to_string(shape.minNumbers) + " to " + std::to_string(shape.maxNumbers) + " numbers after " + name;
            return false;
        }
        return true;
    }
    case kChoice:
    {
        std::string word = Trimmed(arguments);
        for (const std::string& choice : shape.choices)
            if (word == choice)
            {
                event.text = word;
                return true;
            }
        why = "expected: " + name + " <" + shape.choices[0] + "|" + shape.choices[1] + ">";
        return false;
    }
    }
    return false;
}

// Numbers are indexed without a check of their count, so the event must come from a successful
// parse.
void DeliverDeviceServiceEvent(const DeviceServiceEvent& e)
{
    UIApplication& app = UIApplication::SharedApplication();
    const std::string& n = e.name;
    double now = GetHostClock().Now();
    if (n == "keyboard-type")
        UIKeyboard::Shared().Type(e.text);
    else if (n == "keyboard-return")
        UIKeyboard::Shared().PressReturn();
    else if (n == "keyboard-done")
    {
        // Done can be tapped only while the keyboard is shown and has a toolbar; otherwise the
        // event does nothing.
        if (KeyboardDelegate* keyboard = GetKeyboardDelegate())
            if (keyboard->toolbar && UIKeyboard::Shared().IsShown())
                keyboard->toolbar->TapDone();
    }
    else if (n == "keyboard-cancel")
        UIKeyboard::Shared().Dismiss();
    else if (n == "location")
    {
        CLLocation location;
        location.latitude = e.numbers[0];
        location.longitude = e.numbers[1];
        // Values left out keep CLLocation's defaults: with "48 11 520" the altitude is set and
        // both accuracies are untouched.
        if (e.numbers.size() > 2)
            location.altitude = e.numbers[2];
        if (e.numbers.size() > 3)
            location.horizontalAccuracy = e.numbers[3];
        if (e.numbers.size() > 4)
            location.verticalAccuracy = e.numbers[4];
        location.timestamp = now;
        CLLocationManager::ReportLocation(location);
    }
    else if (n == "heading")
    {
        CLHeading heading;
        heading.magneticHeading = e.numbers[0];
        heading.trueHeading = e.numbers[1];
        if (e.numbers.size() > 2)
            heading.x = e.numbers[2];
        if (e.numbers.size() > 3)
            heading.y = e.numbers[3];
        if (e.numbers.size() > 4)
            heading.z = e.numbers[4];
        heading.timestamp = now;
        CLLocationManager::ReportHeading(heading);
    }
    else if (n == "location-fail")
        CLLocationManager::ReportFailure(1);
    else if (n == "remote-registered")
        app.DeliverRemoteRegistration(BytesFromHex(e.text));
    else if (n == "remote-register-fail")
        app.DeliverRemoteRegistrationFailure(e.text.empty() ? nullptr : e.text.c_str());
    else if (n == "remote-notification")
        app.ReceiveRemoteNotificationText(e.text);
    else if (n == "local-notification")
    {
        UILocalNotification notification;
        // Due times count from the same host clock that DeliverDueLocalNotifications passes on
        // each frame: 5 seconds at clock 1000 is due at 1005.
        notification.fireDate = now + e.numbers[0];
        notification.alertBody = e.text;
        app.ScheduleLocalNotification(notification);
    }
    else if (n == "ad-load")
        ADBannerView::LoadAd();
    else if (n == "ad-fail")
    {
        ADError error;
        error.code = (int)e.numbers[0];
        error.localizedDescription = e.text;
        ADBannerView::FailToReceiveAd(error);
    }
    else if (n == "ad-tap")
        ADBannerView::TapAd(e.text == "leave");
    else if (n == "ad-finish")
        ADBannerView::FinishAction();
    else if (n == "webview")
    {
        WebPages().emplace_back(new WebViewController());
        WebPages().back()->Load(e.text);
    }
    else if (n == "webview-loaded")
        UIWebView::FinishLoads();
    else if (n == "webview-fail")
        UIWebView::FailLoads(e.text.empty() ? "The page could not be loaded." : e.text);
    else if (n == "webview-close")
    {
        // Closed pages stay in the list, so a close button that still sits in a view marks a page
        // to close; one event closes all of these.
        for (auto& page : WebPages())
            if (page->closeButton.GetSuperview())
                page->closeButton.Tap();
    }
    else if (n == "authorize")
    {
        // An answer without a pending request is dropped.
        if (GetUserAuthorizationManager().GetRequestedKinds() != 0)
            GetUserAuthorizationManager().ReplyToRequest(e.text == "yes", false);
    }
}

void DeliverDueLocalNotifications()
{
    UIApplication::SharedApplication().DeliverDueLocalNotifications(GetHostClock().Now());
}
