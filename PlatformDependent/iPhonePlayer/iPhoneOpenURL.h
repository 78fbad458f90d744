#pragma once

#include <string>

// Hands the URL to the application object; text that is no URL is dropped silently.
void iPhoneOpenURL(const std::string& url);
