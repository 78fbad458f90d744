// Remote notification payloads: JSON text into a property list, then the payload parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PlatformDependent/iPhonePlayer/iPhoneNotifications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PropertyList payload;
    std::string error;
    if (!ParsePropertyListJSON(std::string(reinterpret_cast<const char*>(data), size), payload, error))
        return 0;
    NotificationRecord record;
    ParseNotificationPayload(record, payload);
    return 0;
}
