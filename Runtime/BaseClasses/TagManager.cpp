/*
 * Moves tag and layer names between the process-wide tables and the lists that a transfer reads or
 * writes.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/Word.h"

std::vector<std::string> TagManager::UserTagsForWriting()
{
    std::vector<std::string> tags;
    GetUserTagNames(tags);
    // Reading registers the trailing empty name as the last user tag, so a second write adds none.
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    return tags;
}

void TagManager::ApplyRead(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers])
{
    // The reset has to come first, because registering keeps a name that is already there.
    RegisterDefaultTagsAndLayers();
    // The position in the list gives the number: entry 0 becomes tag 20000 and entry 2 becomes
    // 20002.
    for (size_t j = 0; j < tags.size(); ++j)
        RegisterTagName(kFirstUserTag + static_cast<int>(j), tags[j]);
    // Names read for layers 0 to 7 are ignored, so the built-in ones stand.
    for (int layer = kFirstUserLayer; layer < kNumLayers; ++layer)
        RegisterLayerName(layer, layers[layer]);
}

const char* TagManager::LayerFieldName(int layer)
{
    // Built once and kept, so the returned pointers stay valid; layer 8 gives "User Layer 8".
    static const std::vector<std::string>* names = [] {
        std::vector<std::string>* list = new std::vector<std::string>();
        for (int i = 0; i < kNumLayers; ++i)
            list->push_back(i < kFirstUserLayer ? Format("Builtin Layer %d", i) : Format("User Layer %d", i));
        return list;
    }();
    return (*names)[layer].c_str();
}

IMPLEMENT_CLASS(TagManager)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)
