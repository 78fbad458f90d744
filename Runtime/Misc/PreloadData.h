#pragma once

#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

// The assets a shared-assets file wants loaded before its level (path ID 1).
class PreloadData : public NamedObject
{
public:
    REGISTER_DERIVED_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_SERIALIZE(PreloadData)

    PreloadData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    bool IgnoreInUnusedAssetScan() const override { return true; }

    std::vector<PPtr<Object>> m_Assets;
};
