#pragma once

#include <vector>

typedef std::vector<int> ClassIDList;

// Sorted, duplicate-free class IDs that a component class needs on its game object.
const ClassIDList& GetRequiredComponentClasses(int classID);
bool AllowsMultipleInstances(int classID);
bool ClassIDListContains(const ClassIDList& sortedList, int classID);

