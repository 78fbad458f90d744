#pragma once
// The names of tag numbers and layers: built-in ones and the project's own.

#include <string>
#include <vector>

enum
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,

    kNumLayers = 32,
    kFirstUserLayer = 8,
    kDefaultLayer = 0,
    kIgnoreRaycastLayer = 2,
};

void RegisterDefaultTagsAndLayers();
void RegisterTagName(int tag, const std::string& name);
void RegisterLayerName(int layer, const std::string& name);

// The empty string for a number without a name.
const std::string& TagToString(int tag);
// -1 for a name that no tag has.
int StringToTag(const std::string& name);
// Logs "Layer index out of bounds" for layers outside 0-31 and gives the empty string.
const std::string& LayerToString(int layer);
// -1 for a name that no layer has.
int StringToLayer(const std::string& name);

// The names of user tags 20000 to 30000 in number order.
void GetUserTagNames(std::vector<std::string>& names);
