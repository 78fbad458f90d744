/*
 * Fills the manager table's slots from the manager objects that are loaded, in two ways.
 * FindAndSetGlobalManagers matches by derivation, fills a slot only on a single match and hands
 * its complaints back as text. CollectLevelGameManagers matches by exact class, makes a default
 * manager where none is loaded and logs its complaints. Both empty a slot before choosing, so
 * nothing from an earlier fill survives.
 */
#include "Runtime/Misc/SaveAndLoadHelper.h"

#include <map>
#include <set>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::vector<Object*> LoadedManagers()
{
    std::vector<Object*> managers;
    Object::FindObjectsOfType(ClassID(GameManager), &managers);
    return managers;
}
}

Object* CreateDefaultGlobalManager(int classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (!manager)
        return nullptr;
    // Reset runs before AwakeFromLoad so that the manager wakes with its defaults in place.
    manager->Reset();
    manager->AwakeFromLoad(0);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    return manager;
}

std::string FindAndSetGlobalManagers()
{
    std::vector<Object*> managers = LoadedManagers();
    ManagerContext& table = GetManagerTable();
    std::string problems;
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SetManagerByIndex(slot, nullptr);
        int classID = table.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        std::vector<Object*> found;
        for (Object* manager : managers)
        {
            if (manager->IsDerivedFrom(classID))
                found.push_back(manager);
        }
        // Only the leading kGlobalManagerCount slots are reported; a later slot with no match or
        // several stays null without a word.
        bool global = slot < ManagerContext::kGlobalManagerCount;
        if (found.size() == 1)
            SetManagerByIndex(slot, found[0]);
        else if (found.empty() && global)
            problems += " Missing " + Object::ClassIDToString(classID);
        else if (found.size() > 1 && global)
            problems += " Too many instances of " + Object::ClassIDToString(classID);
    }
    // Empty when each global slot that has a class found exactly one match; otherwise every entry
    // begins with a space, so entries simply join.
    return problems;
}

namespace
{
// The level-manager reports name their source without the file extension.
void LogLevelManagerError(const std::string& message, int line)
{
    WriteLogEntry(message.c_str(), 0, "Runtime/Misc/SaveAndLoadHelper", line, kError, 0, 0);
}
}

void CollectLevelGameManagers(const std::vector<int>& levelManagerIDs)
{
    // The IDs are only checked: the slots below are filled from whatever is loaded, so a bad ID is
    // logged and the fill goes on.
    for (int instanceID : levelManagerIDs)
    {
        Object* manager = Object::IDToPointer(instanceID);
        if (!manager || !manager->IsDerivedFrom(ClassID(GameManager)))
            LogLevelManagerError("manager == NULL", __LINE__);
    }

    std::map<int, std::set<Object*>> byClass;
    for (Object* manager : LoadedManagers())
        byClass[manager->GetClassID()].insert(manager);

    ManagerContext& table = GetManagerTable();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SetManagerByIndex(slot, nullptr);
        int classID = table.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        auto group = byClass.find(classID);
        if (group == byClass.end() || group->second.empty())
        {
            SetManagerByIndex(slot, CreateDefaultGlobalManager(classID));
            continue;
        }
        if (group->second.size() > 1)
            LogLevelManagerError("Multiple managers are loaded of type: " + Object::ClassIDToString(classID), __LINE__);
        // The set is ordered by address, so among several managers the lowest address wins, not
        // the first loaded.
        SetManagerByIndex(slot, *group->second.begin());
    }
}
