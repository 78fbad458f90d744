#include "Platform/Foundation/NSURL.h"

#include <curl/curl.h>

bool IsWellFormedURL(const std::string& text)
{
    CURLU* url = curl_url();
    if (url == nullptr)
        return false;
    bool valid = curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    curl_url_cleanup(url);
    return valid;
}
