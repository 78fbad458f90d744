#pragma once
// The global manager that brings the project's tags and layer names in from the main data file.
// It holds nothing itself: its transfers read and write the process-wide tables.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Tags.h"

class TagManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TagManager)
public:
    TagManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

private:
    // The user tags to write: always ending with one empty name.
    static std::vector<std::string> UserTagsForWriting();
    static void ApplyRead(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers]);
    static const char* LayerFieldName(int layer);
};

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    std::vector<std::string> tags;
    std::string layers[kNumLayers];
    if (!transfer.IsReading())
        tags = UserTagsForWriting();
    for (int layer = 0; layer < kNumLayers; ++layer)
        layers[layer] = LayerToString(layer);

    transfer.Transfer(tags, "tags", kDebugPropertyMask);
    for (int layer = 0; layer < kNumLayers; ++layer)
        transfer.Transfer(layers[layer], LayerFieldName(layer), layer < kFirstUserLayer ? kNotEditableMask : kNoTransferFlags);

    if (transfer.IsReading())
        ApplyRead(tags, layers);
}
