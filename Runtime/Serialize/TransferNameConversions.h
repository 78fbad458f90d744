#pragma once
// Which field names and type names of older data may stand for current ones. Filled at start-up;
// the strings are constants and are not copied.

#include <map>
#include <set>
#include <utility>

struct ConstCharLess
{
    bool operator()(const char* a, const char* b) const;
};

struct ClassAndNameLess
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const;
};

// (class name, new field name) -> old field names.
typedef std::map<std::pair<const char*, const char*>, std::set<const char*, ConstCharLess>, ClassAndNameLess>
    AllowedNameConversions;
// old type name -> new type names.
typedef std::multimap<const char*, const char*, ConstCharLess> AllowedTypeNameConversions;

void RegisterAllowedNameConversion(const char* className, const char* oldName, const char* newName);
void RegisterAllowedTypeNameConversion(const char* oldTypeName, const char* newTypeName);
void RegisterDefaultTypeNameConversions();

const AllowedNameConversions& GetAllowedNameConversions();
const AllowedTypeNameConversions& GetAllowedTypeNameConversions();
