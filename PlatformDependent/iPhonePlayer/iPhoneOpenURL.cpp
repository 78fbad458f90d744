/*
 * Passes a URL to the shared application object only after a well-formedness check.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneOpenURL.h"

#include "Platform/Foundation/NSURL.h"
#include "Platform/UIKit/UIApplication.h"

void iPhoneOpenURL(const std::string& url)
{
    if (IsWellFormedURL(url))
        UIApplication::SharedApplication().OpenURL(url);
}
