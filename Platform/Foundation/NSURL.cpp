/*
 * Decides whether text can stand as an absolute URL. Scheme and characters are checked first, and
 * libcurl's parser is asked just for addresses with "://", so "mailto:a" passes on the first
 * checks alone.
 */
#include "Platform/Foundation/NSURL.h"

#include <cctype>
#include <cstring>
#include <curl/curl.h>

namespace
{
bool IsSchemeText(const std::string& scheme)
{
    if (scheme.empty() || !std::isalpha((unsigned char)scheme[0]))
        return false;
    for (char c : scheme)
        if (!std::isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// Characters a URL may hold as they stand; anything else must be percent-escaped.
bool IsURLText(const std::string& text)
{
    static const char kAllowed[] = "-._~:/?#[]@!$&'()*+,;=%";
    for (char c : text)
        if (!std::isalnum((unsigned char)c) && std::strchr(kAllowed, c) == nullptr)
            return false;
    return true;
}

bool HierarchicalPartParses(const std::string& text)
{
    CURLU* url = curl_url();
    if (url == nullptr)
        return false;
    bool valid = curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    curl_url_cleanup(url);
    return valid;
}
}

bool IsWellFormedURL(const std::string& text)
{
    // The first colon ends the scheme, and something must follow it: "mailto:" fails, since its
    // colon is the last character.
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 == text.size() || !IsSchemeText(text.substr(0, colon)) || !IsURLText(text))
        return false;
    // Addresses with an authority ("scheme://host/...") must parse as such.
    if (text.compare(colon, 3, "://") == 0)
        return HierarchicalPartParses(text);
    return true;
}
