/*
 * Stores and reads typed preferences in the platform's user defaults, and converts text for the
 * platform's strings. Setters check that the text is valid UTF-8 before they touch the store and
 * return false if it is not; getters fall back to the caller's default when the key is invalid,
 * absent or holds another type. Writes go straight to the shared defaults object, and Sync is a
 * separate step that no setter takes.
 */
#include "Runtime/Misc/PlayerPrefs.h"

#include <cstring>

#include "Platform/UserDefaults/NSUserDefaults.h"
#include "Runtime/Misc/UTF8.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
NSUserDefaults& Defaults()
{
    return NSUserDefaults::StandardUserDefaults();
}

// The number type codes that read as integers and as reals.
bool IsIntegerTypeCode(const std::string& type)
{
    // Only the first character counts. The empty test is needed because strchr also matches the
    // terminating NUL, so an empty code would otherwise pass as an integer.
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
    // For example, a text ending in a lone C3 byte becomes C3 78, and 78 can't continue the
    // sequence, so the conversion fails.
    probe += 'x';
    dynamic_array<uint16_t> units(kMemTempAlloc);
    return UTF8ToUTF16(probe, units);
}
}

namespace
{
// A key or value that is not valid UTF-8 has no platform string: it is refused, never folded
// into the empty text (where two such keys would overwrite each other).
bool IsValidText(const std::string& text)
{
    return IsValidUTF8(text.data(), text.size());
}

// True means refused, so callers stop on true; the error is logged here.
bool RefuseInvalidKey(const std::string& key, const char* operation)
{
    if (IsValidText(key))
        return false;
    ErrorString(Format("PlayerPrefs.%s: the key is not valid UTF-8 text; nothing was changed.", operation));
    return true;
}

bool LookUp(const std::string& key, NSUserDefaultsValue& value)
{
    // An invalid key reads as absent, without the error that the writing calls log.
    return IsValidText(key) && Defaults().ValueForKey(key, value);
}
}

namespace PlayerPrefs
{
bool SetInt(const std::string& key, int value)
{
    if (RefuseInvalidKey(key, "SetInt"))
        return false;
    Defaults().SetInteger(key, value);
    return true;
}

bool SetFloat(const std::string& key, float value)
{
    if (RefuseInvalidKey(key, "SetFloat"))
        return false;
    Defaults().SetFloat(key, value);
    return true;
}

bool SetString(const std::string& key, const std::string& value)
{
    if (RefuseInvalidKey(key, "SetString"))
        return false;
    if (!IsValidText(value))
    {
        ErrorString("PlayerPrefs.SetString: the value is not valid UTF-8 text; nothing was changed.");
        return false;
    }
    // The whole text, NUL characters included.
    Defaults().SetObject(key, value);
    return true;
}

int GetInt(const std::string& key, int defaultValue)
{
    NSUserDefaultsValue value;
    if (!LookUp(key, value) || !value.IsNumber())
        return defaultValue;
    // Numbers are not converted between kinds: one stored with code "f" gives the default here,
    // and GetFloat likewise refuses integer codes.
    return IsIntegerTypeCode(value.objCType) ? value.IntValue() : defaultValue;
}

float GetFloat(const std::string& key, float defaultValue)
{
    NSUserDefaultsValue value;
    if (!LookUp(key, value) || !value.IsNumber())
        return defaultValue;
    return IsRealTypeCode(value.objCType) ? value.FloatValue() : defaultValue;
}

std::string GetString(const std::string& key, const std::string& defaultValue)
{
    NSUserDefaultsValue value;
    if (!LookUp(key, value) || !value.IsString())
        return defaultValue;
    return value.stringValue;
}

bool HasKey(const std::string& key)
{
    NSUserDefaultsValue value;
    return LookUp(key, value);
}

void DeleteKey(const std::string& key)
{
    // Deleting with an invalid key logs the error and leaves the store alone.
    if (!RefuseInvalidKey(key, "DeleteKey"))
        Defaults().RemoveObject(key);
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
    // Invalid text and null both come back empty, so callers can't tell them from an empty string.
    // The length stops at the first NUL, whereas MakeNSStringFromString keeps embedded ones.
    return IsValidUTF8(utf8, length) ? std::string(utf8, length) : std::string();
}

std::string MakeNSStringFromString(const std::string& text)
{
    return IsValidText(text) ? text : std::string();
}

std::string MakeStringFromNSString(const std::string* platformString)
{
    return platformString ? *platformString : std::string();
}
