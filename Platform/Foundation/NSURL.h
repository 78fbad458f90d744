#pragma once
// The URL object of the platform: made from text, or not made when the text is no URL.

#include <string>

// True when the text parses as an absolute URL of any scheme.
bool IsWellFormedURL(const std::string& text);
