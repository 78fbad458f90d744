#pragma once
// One compact record per enabled LOD group and, once per camera cull, the
// mask of active levels and the cross-fade value of every group.

#include <cstdint>
#include <vector>

#include "Runtime/Numerics/Vector3.h"

class LODGroup;
struct SceneCullingParameters;

const int kMaximumLODLevels = 8;

struct LODGroupData
{
    Vector3f worldReferencePoint;
    float maxDistanceSqr = 0.0F;
    float distances[kMaximumLODLevels] = {};
    int lodCount = 0;
    float fadeDistance = 0.0F;
    LODGroup* owner = nullptr;
};

// What the manager reads of a group: its levels' screen-relative heights and
// the height of the cross-fade band.
struct LODGroupDescription
{
    std::vector<float> screenRelativeHeights;
    float screenRelativeTransitionHeight = 0.0F;
};

class LODGroupManager
{
public:
    LODGroupManager();

    // Index 0 is reserved: its mask stays 0, so the renderers of a disabled group never draw.
    int AddLODGroup(LODGroup* group, const LODGroupDescription& description, const Vector3f& worldPoint, float worldSize);
    void UpdateLODGroupParameters(int index, LODGroup* group, const LODGroupDescription& description,
                                  const Vector3f& worldPoint, float worldSize);
    void UpdateLODGroupPosition(int index, const Vector3f& worldPoint) { m_Records[index].worldReferencePoint = worldPoint; }
    // The last group takes the removed one's index and is told so through the callback.
    void RemoveLODGroup(int index);

    const uint8_t* CalculateLODMasks(const SceneCullingParameters& parameters);
    // Inline for the common renderer outside any group, which every visible node asks about.
    float GetLODFade(int groupIndex, uint32_t rendererMask) const
    {
        return rendererMask == 0 ? 0.999F : GetGroupFade(groupIndex, rendererMask);
    }

    int GetLODGroupCount() const { return static_cast<int>(m_Records.size()); }
    const LODGroupData& GetRecord(int index) const { return m_Records[index]; }
    uint8_t GetActiveMask(int index) const { return m_ActiveMasks[index]; }
    float GetFade(int index) const { return m_Fades[index]; }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = static_cast<uint8_t>(level); }

    // How a moved group learns its new index.
    typedef void (*IndexChanged)(LODGroup* group, int newIndex);
    void SetIndexChangedCallback(IndexChanged callback) { m_IndexChanged = callback; }

private:
    float GetGroupFade(int groupIndex, uint32_t rendererMask) const;

    std::vector<uint8_t> m_ActiveMasks;
    std::vector<float> m_Fades;
    std::vector<LODGroupData> m_Records;
    float m_LODBias;
    uint8_t m_MaximumLODLevel;
    IndexChanged m_IndexChanged;
};

LODGroupManager& GetLODGroupManager();
