/*
 * Keeps tables in both directions between tag numbers and names and between layer numbers and
 * names. Registering fills both directions, logs collisions and keeps the earlier entry. Lookups
 * read one direction and answer a miss with an empty string or -1. The strings are returned by
 * reference into the tables, so a reset can change or end what a caller still holds.
 */
#include "Runtime/BaseClasses/Tags.h"

#include <map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Layer names sit in an array indexed by layer, where an empty string means unnamed. The empty
// member gives lookups something lasting to return by reference on a miss.
struct TagTables
{
    std::map<std::string, int> tagNumbers;
    std::map<int, std::string> tagNames;
    std::map<std::string, int> layerNumbers;
    std::string layerNames[kNumLayers];
    std::string empty;
};

TagTables& Tables()
{
    static TagTables* tables = new TagTables();
    return *tables;
}

// Reports go to the tag manager as context when it exists.
void LogTagReport(const std::string& message)
{
    Object* manager = GetManagerIfExists(ManagerContext::kTagManager);
    ORVEX_LOG_ENTRY(message, kLog, manager ? manager->GetInstanceID() : 0);
}
}

void RegisterDefaultTagsAndLayers()
{
    TagTables& tables = Tables();
    // Everything is emptied before registering, since a leftover entry would be reported as a
    // duplicate and win over the new one.
    tables.tagNumbers.clear();
    tables.tagNames.clear();
    tables.layerNumbers.clear();
    for (std::string& name : tables.layerNames)
        name.clear();

    RegisterTagName(kUntagged, "Untagged");
    RegisterTagName(kRespawnTag, "Respawn");
    RegisterTagName(kFinishTag, "Finish");
    RegisterTagName(kEditorOnlyTag, "EditorOnly");
    RegisterTagName(kMainCameraTag, "MainCamera");
    RegisterTagName(kGameControllerTag, "GameController");
    RegisterTagName(kPlayerTag, "Player");

    // Layers 3 and 5 to 7 are left without a name.
    RegisterLayerName(0, "Default");
    RegisterLayerName(1, "TransparentFX");
    RegisterLayerName(2, "Ignore Raycast");
    RegisterLayerName(4, "Water");
}

void RegisterTagName(int tag, const std::string& name)
{
    TagTables& tables = Tables();
    // The two inserts are independent. Registering "Player" as 20000 after the defaults logs a
    // report and leaves the name mapped to 6, yet 20000 still reads back as "Player". Empty names
    // may repeat without a report here.
    if (!tables.tagNumbers.insert(std::make_pair(name, tag)).second && !name.empty())
        LogTagReport("Default GameObject Tag: " + name + " already registered");
    if (!tables.tagNames.insert(std::make_pair(tag, name)).second)
        LogTagReport("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterLayerName(int layer, const std::string& name)
{
    TagTables& tables = Tables();
    if (layer < 0 || layer >= kNumLayers)
        return;
    if (!tables.layerNumbers.insert(std::make_pair(name, layer)).second && !name.empty())
        LogTagReport("Default GameObject BitMask: " + name + " already registered");
    // An unnamed layer can be named later, but a named one keeps its first name.
    if (!tables.layerNames[layer].empty())
        LogTagReport("Default GameObject BitMask for name: " + name + " already registered");
    else
        tables.layerNames[layer] = name;
}

const std::string& TagToString(int tag)
{
    TagTables& tables = Tables();
    std::map<int, std::string>::const_iterator found = tables.tagNames.find(tag);
    return found != tables.tagNames.end() ? found->second : tables.empty;
}

int StringToTag(const std::string& name)
{
    TagTables& tables = Tables();
    std::map<std::string, int>::const_iterator found = tables.tagNumbers.find(name);
    return found != tables.tagNumbers.end() ? found->second : -1;
}

const std::string& LayerToString(int layer)
{
    TagTables& tables = Tables();
    if (layer < 0 || layer >= kNumLayers)
    {
        ErrorString("Layer index out of bounds");
        return tables.empty;
    }
    return tables.layerNames[layer];
}

int StringToLayer(const std::string& name)
{
    TagTables& tables = Tables();
    // Unnamed user layers put the empty name into the map, so it is refused before the search.
    if (name.empty())
        return -1;
    std::map<std::string, int>::const_iterator found = tables.layerNumbers.find(name);
    return found != tables.layerNumbers.end() ? found->second : -1;
}

void GetUserTagNames(std::vector<std::string>& names)
{
    TagTables& tables = Tables();
    // Starts at the first number not below 20000, which skips the built-in tags. Names are
    // appended to whatever the caller's list already holds, and unused numbers add nothing.
    for (std::map<int, std::string>::const_iterator it = tables.tagNames.lower_bound(kFirstUserTag);
         it != tables.tagNames.end() && it->first <= kLastUserTag; ++it)
        names.push_back(it->second);
}
