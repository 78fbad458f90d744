/*
 * Fills the table of navigation layers and builds the field name of each entry. Reset gives the
 * first three entries fixed names and leaves the rest unnamed at cost 1, with name and cost
 * editable. Transfer uses the built names as field names, so altering their format would break the
 * match with stored data.
 */
#include "Runtime/NavMesh/NavMeshLayers.h"

#include <cstdio>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
const NavMeshLayerData kBuiltinLayers[NavMeshLayers::kBuiltinLayerCount] = {
    { "Default", 1.0F, NavMeshLayerData::kEditCost },
    { "Not Walkable", 1.0F, 0 },
    { "Jump", 2.0F, NavMeshLayerData::kEditCost },
};
}

NavMeshLayers::NavMeshLayers(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

void NavMeshLayers::Reset()
{
    Super::Reset();
    for (int i = 0; i < kLayerCount; ++i)
    {
        if (i < kBuiltinLayerCount)
            m_Layers[i] = kBuiltinLayers[i];
        else
            m_Layers[i] = NavMeshLayerData{ std::string(), 1.0F, NavMeshLayerData::kEditName | NavMeshLayerData::kEditCost };
    }
}

void NavMeshLayers::FormatLayerFieldName(int index, char (&buffer)[64])
{
    // User layers count from 0 again: index 2 is "Built-in Layer 2", index 3 "User Layer 0".
    if (index < kBuiltinLayerCount)
        std::snprintf(buffer, sizeof(buffer), "Built-in Layer %d", index);
    else
        std::snprintf(buffer, sizeof(buffer), "User Layer %d", index - kBuiltinLayerCount);
}

NavMeshLayers& GetNavMeshLayers()
{
    return *static_cast<NavMeshLayers*>(GetManagerByIndex(ManagerContext::kNavMeshLayers));
}

IMPLEMENT_CLASS(NavMeshLayers)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshLayers)
