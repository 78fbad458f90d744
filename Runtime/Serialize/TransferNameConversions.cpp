/*
 * Keeps two process-wide tables: the old field names accepted for a class and new name, and the
 * new type names for an old one. The register functions add to them and the getters return the
 * same tables as const references. There is no locking, so registration must not overlap with
 * other use.
 */
#include "Runtime/Serialize/TransferNameConversions.h"

#include <cstring>

bool ConstCharLess::operator()(const char* a, const char* b) const
{
    // Compares text, not addresses, as equal names from different source files may be different
    // pointers.
    return std::strcmp(a, b) < 0;
}

bool ClassAndNameLess::operator()(const std::pair<const char*, const char*>& a,
                                  const std::pair<const char*, const char*>& b) const
{
    // The class name decides first and the field name breaks ties, so ("A", "z") sorts before
    // ("B", "a").
    int byClass = std::strcmp(a.first, b.first);
    if (byClass != 0)
        return byClass < 0;
    return std::strcmp(a.second, b.second) < 0;
}

namespace
{
AllowedNameConversions& NameConversions()
{
    // Created on first use, so static initializers may register in any order, and never deleted,
    // so it stays usable during shutdown.
    static AllowedNameConversions* conversions = new AllowedNameConversions();
    return *conversions;
}

AllowedTypeNameConversions& TypeNameConversions()
{
    static AllowedTypeNameConversions* conversions = new AllowedTypeNameConversions();
    return *conversions;
}
}

void RegisterAllowedNameConversion(const char* className, const char* oldName, const char* newName)
{
    // Creates the set for a new key; several old names for one field gather there, and a repeated
    // one is dropped.
    NameConversions()[std::make_pair(className, newName)].insert(oldName);
}

// A pair registered again is kept again (every persistent manager registers the defaults);
// nothing reads the map, so the copies cost only their entries.
void RegisterAllowedTypeNameConversion(const char* oldTypeName, const char* newTypeName)
{
    TypeNameConversions().insert(std::make_pair(oldTypeName, newTypeName));
}

void RegisterDefaultTypeNameConversions()
{
    static const char* const kConversions[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"},
        {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"},
        {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"},
        {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"},
        {"Vector3f", "Vector2f"},
        {"Vector3f", "Vector4f"},
        {"vector_set", "set"},
        {"vector_map", "map"},
        {"map", "vector"},
        {"set", "vector"},
        {"list", "vector"},
        {"deque", "vector"},
        {"dynamic_array", "vector"},
        {"TypelessData", "dynamic_array"},
        {"tricky_vector", "vector"},
        {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"},
    };
    for (const auto& conversion : kConversions)
        RegisterAllowedTypeNameConversion(conversion[0], conversion[1]);
}

const AllowedNameConversions& GetAllowedNameConversions()
{
    return NameConversions();
}

const AllowedTypeNameConversions& GetAllowedTypeNameConversions()
{
    return TypeNameConversions();
}
