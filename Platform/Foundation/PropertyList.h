#pragma once
// Property-list values, as the platform hands dictionaries over (notification
// payloads). On the host they are read from JSON text.

#include <memory>
#include <string>
#include <vector>

struct PropertyListEntry;

struct PropertyList
{
    enum Type { kNull, kBoolean, kInteger, kReal, kString, kArray, kDictionary };

    Type type = kNull;
    bool boolean = false;
    long long integer = 0;
    double real = 0.0;
    std::string string;
    std::vector<PropertyList> array;
    // Keys in the order of the text.
    std::vector<PropertyListEntry> dictionary;

    bool IsNumber() const { return type == kInteger || type == kReal; }
    // Null when the value is no dictionary or has no such key.
    const PropertyList* Find(const std::string& key) const;
};

struct PropertyListEntry
{
    std::string key;
    PropertyList value;
};

// False with a reason for text that is not one JSON value, or nests deeper than the limit.
bool ParsePropertyListJSON(const std::string& text, PropertyList& value, std::string& error);
