#include "Runtime/Misc/PlayerPrefs.h"

#include <cstring>

#include "Platform/UserDefaults/NSUserDefaults.h"
#include "Runtime/Misc/UTF8.h"

namespace
{
NSUserDefaults& Defaults()
{
    return NSUserDefaults::StandardUserDefaults();
}

// The number type codes that read as integers and as reals.
bool IsIntegerTypeCode(const std::string& type)
{
    return !type.empty() && std::strchr("cCiIsSlLqQ", type[0]) != nullptr;
}

bool IsRealTypeCode(const std::string& type)
{
    return type == "f" || type == "d";
}

bool IsValidUTF8(const char* text, size_t length)
{
    // The converter accepts a sequence cut off at the end; a trailing ASCII
    // byte turns such a tail into an ill-formed sequence.
    std::string probe(text, length);
    probe += 'x';
    dynamic_array<uint16_t> units(kMemTempAlloc);
    return UTF8ToUTF16(probe, units);
}
}

namespace PlayerPrefs
{
bool SetInt(const std::string& key, int value)
{
    Defaults().SetInteger(MakeNSStringFromString(key), value);
    return true;
}

bool SetFloat(const std::string& key, float value)
{
    Defaults().SetFloat(MakeNSStringFromString(key), value);
    return true;
}

bool SetString(const std::string& key, const std::string& value)
{
    Defaults().SetObject(MakeNSStringFromString(key), MakeNSStringFromString(value));
    return true;
}

int GetInt(const std::string& key, int defaultValue)
{
    NSUserDefaultsValue value;
    if (!Defaults().ValueForKey(MakeNSStringFromString(key), value) || !value.IsNumber())
        return defaultValue;
    return IsIntegerTypeCode(value.objCType) ? value.IntValue() : defaultValue;
}

float GetFloat(const std::string& key, float defaultValue)
{
    NSUserDefaultsValue value;
    if (!Defaults().ValueForKey(MakeNSStringFromString(key), value) || !value.IsNumber())
        return defaultValue;
    return IsRealTypeCode(value.objCType) ? value.FloatValue() : defaultValue;
}

std::string GetString(const std::string& key, const std::string& defaultValue)
{
    NSUserDefaultsValue value;
    if (!Defaults().ValueForKey(MakeNSStringFromString(key), value) || !value.IsString())
        return defaultValue;
    return value.stringValue;
}

bool HasKey(const std::string& key)
{
    NSUserDefaultsValue value;
    return Defaults().ValueForKey(MakeNSStringFromString(key), value);
}

void DeleteKey(const std::string& key)
{
    Defaults().RemoveObject(MakeNSStringFromString(key));
}

void DeleteAll()
{
    NSUserDefaults& defaults = Defaults();
    for (const std::string& key : defaults.DictionaryRepresentationKeys())
        defaults.RemoveObject(key);
}

void Sync()
{
    Defaults().Synchronize();
}
}

std::string MakeNSStringFromUTF8(const char* utf8)
{
    if (!utf8)
        return std::string();
    size_t length = std::strlen(utf8);
    return IsValidUTF8(utf8, length) ? std::string(utf8, length) : std::string();
}

std::string MakeNSStringFromString(const std::string& text)
{
    return MakeNSStringFromUTF8(text.c_str());
}

std::string MakeStringFromNSString(const std::string* platformString)
{
    return platformString ? *platformString : std::string();
}
