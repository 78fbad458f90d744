#pragma once

#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"

// One navigation layer: the polygons of its area cost this much per unit of length.
struct NavMeshLayerData
{
    DECLARE_SERIALIZE(NavMeshLayerData)

    enum EditType
    {
        kEditName = 1 << 0,
        kEditCost = 1 << 1,
    };

    std::string name;
    float cost = 1.0F;
    int editType = 0;
};

// The project's table of navigation layers (areas) with their names and traversal costs.
class NavMeshLayers : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(NavMeshLayers, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(NavMeshLayers)

    enum
    {
        kLayerCount = 32,
        kBuiltinLayerCount = 3,
    };

    NavMeshLayers(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(int awakeMode) override {}
    void Reset() override;

    const NavMeshLayerData& GetLayer(int index) const { return m_Layers[index]; }
    NavMeshLayerData& GetLayer(int index) { return m_Layers[index]; }

    // "Built-in Layer %d" for the first three records, "User Layer %d" counted from 0 after them.
    static void FormatLayerFieldName(int index, char (&buffer)[64]);

private:
    NavMeshLayerData m_Layers[kLayerCount];
};

NavMeshLayers& GetNavMeshLayers();

template<class TransferFunction>
void NavMeshLayerData::Transfer(TransferFunction& transfer)
{
    // Fields that the editor may not change are marked not editable in the description.
    transfer.Transfer(name, "name", (editType & kEditName) ? kNoTransferFlags : kNotEditableMask);
    transfer.Align();
    transfer.Transfer(cost, "cost", (editType & kEditCost) ? kNoTransferFlags : kNotEditableMask);
    transfer.Transfer(editType, "editType", kNotEditableMask | kHideInEditorMask);
}

template<class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    char fieldName[64];
    for (int i = 0; i < kLayerCount; ++i)
    {
        FormatLayerFieldName(i, fieldName);
        transfer.Transfer(m_Layers[i], fieldName);
    }
}
