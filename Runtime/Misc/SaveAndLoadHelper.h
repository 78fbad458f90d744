#pragma once
// Filling the manager table from the loaded managers.

#include <string>
#include <vector>

class Object;

// Refills all slots from the loaded managers; the text names the global
// managers that are missing or present more than once.
std::string FindAndSetGlobalManagers();
// After a level load: every slot filled, defaults made where none is loaded.
void CollectLevelGameManagers(const std::vector<int>& levelManagerIDs);
Object* CreateDefaultGlobalManager(int classID);
