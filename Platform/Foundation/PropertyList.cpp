/*
 * Turns JSON text into a PropertyList tree and looks keys up in it. ParsePropertyListJSON has
 * jansson build its own tree, Convert copies that node by node into the caller's value, and the
 * jansson tree is then released, so the result holds no pointers into it. Find searches a single
 * dictionary level.
 */
#include "Platform/Foundation/PropertyList.h"

#include <jansson.h>

namespace
{
// A payload is a few levels deep; anything far deeper is refused, not recursed into.
const int kMaxDepth = 32;

// The root has depth 0, so 33 arrays nested around nothing pass (the innermost has depth 32) and a
// 34th is refused. On failure the value keeps what was converted so far.
bool Convert(json_t* json, PropertyList& value, int depth, std::string& error)
{
    if (depth > kMaxDepth)
    {
        error = "values nest too deeply";
        return false;
    }
    switch (json_typeof(json))
    {
    case JSON_NULL: value.type = PropertyList::kNull; return true;
    case JSON_TRUE:
    case JSON_FALSE: value.type = PropertyList::kBoolean; value.boolean = json_is_true(json); return true;
    case JSON_INTEGER: value.type = PropertyList::kInteger; value.integer = json_integer_value(json); return true;
    case JSON_REAL: value.type = PropertyList::kReal; value.real = json_real_value(json); return true;
    // The explicit length keeps a string with a NUL inside from being cut short.
    case JSON_STRING: value.type = PropertyList::kString; value.string.assign(json_string_value(json), json_string_length(json)); return true;
    case JSON_ARRAY:
    {
        value.type = PropertyList::kArray;
        size_t index;
        json_t* element;
        json_array_foreach(json, index, element)
        {
            // The recursion grows only the new element's own vectors, so the reference to back()
            // stays valid.
            value.array.emplace_back();
            if (!Convert(element, value.array.back(), depth + 1, error))
                return false;
        }
        return true;
    }
    case JSON_OBJECT:
    {
        value.type = PropertyList::kDictionary;
        const char* key;
        size_t keyLength;
        json_t* element;
        json_object_keylen_foreach(json, key, keyLength, element)
        {
            value.dictionary.push_back({ std::string(key, keyLength), PropertyList() });
            if (!Convert(element, value.dictionary.back().value, depth + 1, error))
                return false;
        }
        return true;
    }
    }
    error = "unknown value";
    return false;
}
}

// The pointer refers into this dictionary and lasts only until that vector changes.
const PropertyList* PropertyList::Find(const std::string& key) const
{
    if (type != kDictionary)
        return nullptr;
    for (const auto& entry : dictionary)
        if (entry.key == key)
            return &entry.value;
    return nullptr;
}

bool ParsePropertyListJSON(const std::string& text, PropertyList& value, std::string& error)
{
    json_error_t parseError;
    // Objects keep their keys in text order; one value, and NUL characters inside strings are allowed.
    json_t* json = json_loadb(text.data(), text.size(), JSON_DECODE_ANY | JSON_ALLOW_NUL, &parseError);
    if (json == nullptr)
    {
        error = parseError.text;
        return false;
    }
    // Convert appends to the vectors, so old contents must go first; a failed parse returns
    // earlier and leaves the caller's value untouched.
    value = PropertyList();
    bool converted = Convert(json, value, 0, error);
    json_decref(json);
    return converted;
}
