#pragma once
// The game's persistent key-value store, kept in the platform's user defaults.

#include <string>

namespace PlayerPrefs
{
// Keys and string values are UTF-8 text and are kept whole (NUL characters included). A set or
// delete whose key (or string value) is not valid text is refused with a logged error and
// returns false; a get of such a key gives the default.
bool SetInt(const std::string& key, int value);
bool SetFloat(const std::string& key, float value);
bool SetString(const std::string& key, const std::string& value);

// A value of another type than asked for reads as the default.
int GetInt(const std::string& key, int defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
// Writes the store to storage at once.
void Sync();
}

// Platform strings are UTF-8 text that is known to be valid; text that is not becomes the empty
// string. The engine-string form keeps its whole length.
std::string MakeNSStringFromUTF8(const char* utf8);
std::string MakeNSStringFromString(const std::string& text);
std::string MakeStringFromNSString(const std::string* platformString);
