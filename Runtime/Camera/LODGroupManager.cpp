/*
 * Turns each group's screen heights into distances and picks the levels to draw for a camera.
 * Masks, fades and records are parallel arrays that share one index, so they grow, shrink and move
 * together. CalculateLODMasks fills the masks and fades for one set of culling parameters, and
 * GetGroupFade then reads them, so its answers belong to the latest calculation.
 */
#include "Runtime/Camera/LODGroupManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/CullingParameters.h"

namespace
{
const float kDegreesToRadians = 3.14159265358979F / 180.0F;

// Isolates the lowest set bit, the more detailed of two blending levels: 6 (binary 110) gives 2.
// Zero stays zero.
uint32_t GetPrimaryLODBit(uint32_t mask)
{
    return mask & (~mask + 1);
}
}

LODGroupManager::LODGroupManager() : m_LODBias(1.0F), m_MaximumLODLevel(0), m_IndexChanged(nullptr)
{
    m_ActiveMasks.push_back(0);
    m_Fades.push_back(0.0F);
    m_Records.push_back(LODGroupData());
}

int LODGroupManager::AddLODGroup(LODGroup* group, const LODGroupDescription& description, const Vector3f& worldPoint,
                                 float worldSize)
{
    int index = static_cast<int>(m_Records.size());
    m_ActiveMasks.push_back(0);
    m_Fades.push_back(0.0F);
    m_Records.push_back(LODGroupData());
    UpdateLODGroupParameters(index, group, description, worldPoint, worldSize);
    return index;
}

void LODGroupManager::UpdateLODGroupParameters(int index, LODGroup* group, const LODGroupDescription& description,
                                               const Vector3f& worldPoint, float worldSize)
{
    LODGroupData& record = m_Records[index];
    const std::vector<float>& heights = description.screenRelativeHeights;
    record.owner = group;
    record.worldReferencePoint = worldPoint;
    record.lodCount = std::min(static_cast<int>(heights.size()), kMaximumLODLevels);
    float largest = 0.0F;
    for (int i = 0; i < record.lodCount; i++)
    {
        // A level covers its height where size / distance equals it, so size 1 and height 0.3 end
        // at 3.33. Height 0 would divide by zero and means no end.
        record.distances[i] = heights[i] != 0.0F ? worldSize / heights[i] : std::numeric_limits<float>::infinity();
        largest = std::max(largest, record.distances[i]);
    }
    record.maxDistanceSqr = largest * largest;
    // The band's width comes from the first level and serves all of them: size 1, height 0.6 and
    // transition 0.1 give 1 / 0.5 - 1 / 0.6, about 0.33.
    float transition = description.screenRelativeTransitionHeight;
    if (transition > 0.00001F && record.lodCount > 0)
        record.fadeDistance = worldSize / (heights[0] - transition) - worldSize / heights[0];
    else
        record.fadeDistance = 0.0F;
}

void LODGroupManager::RemoveLODGroup(int index)
{
    int last = static_cast<int>(m_Records.size()) - 1;
    // Also refuses the reserved index 0.
    if (index <= 0 || index > last)
        return;
    m_ActiveMasks[index] = m_ActiveMasks[last];
    m_Fades[index] = m_Fades[last];
    m_Records[index] = m_Records[last];
    m_ActiveMasks.pop_back();
    m_Fades.pop_back();
    m_Records.pop_back();
    // Called after the arrays have shrunk, so the callback sees the final layout. With records 1
    // to 3, removing 1 moves 3 into its place and reports index 1.
    if (index != last && m_IndexChanged)
        m_IndexChanged(m_Records[index].owner, index);
}

// The result points into m_ActiveMasks, so adding a group can invalidate it.
const uint8_t* LODGroupManager::CalculateLODMasks(const SceneCullingParameters& parameters)
{
    float metric = parameters.orthographic ? 2.0F * parameters.orthographicSize
                                           : 2.0F * std::tan(parameters.fieldOfView * 0.5F * kDegreesToRadians);
    // A bias of 2 halves the scaled distance, so detailed levels last twice as far.
    metric /= m_LODBias;
    int first = m_MaximumLODLevel;
    // A shift by a large level would be undefined; with 8 or more the loop below does not run
    // anyway.
    uint32_t firstBit = first >= kMaximumLODLevels ? 0 : (1u << first);

    for (size_t g = 1; g < m_Records.size(); g++)
    {
        const LODGroupData& record = m_Records[g];
        uint32_t mask = 0;
        float fade = 0.0F;
        float value;
        if (parameters.orthographic)
            value = metric;
        else
        {
            // Compares squares first, so a group beyond its last level costs no square root; -1
            // marks it as out of reach. At a 90 degree field of view the metric is 2, so a
            // distance of 1.5 gives 3.
            float sqr = SqrMagnitude(record.worldReferencePoint - parameters.position) * metric * metric;
            value = sqr > record.maxDistanceSqr ? -1.0F : std::sqrt(sqr);
        }
        if (value >= 0.0F)
        {
            uint32_t bit = firstBit;
            for (int i = first; i < record.lodCount; i++, bit <<= 1)
            {
                if (!(value < record.distances[i]))
                    continue;
                float toEdge = record.distances[i] - value;
                if (record.fadeDistance != 0.0F && record.fadeDistance > toEdge)
                {
                    // Inside the band the next level is drawn too, and the fade falls to 0 at the
                    // edge: 0.1 left of a 0.4 band gives 0.25. After the last level there is
                    // nothing to blend with, so it simply fades out.
                    mask = bit | (bit << 1);
                    fade = toEdge / record.fadeDistance;
                }
                else
                {
                    mask = bit;
                    fade = 1.0F;
                }
                break;
            }
        }
        m_ActiveMasks[g] = static_cast<uint8_t>(mask);
        m_Fades[g] = fade;
    }
    return m_ActiveMasks.data();
}

float LODGroupManager::GetGroupFade(int groupIndex, uint32_t rendererMask) const
{
    uint32_t active = m_ActiveMasks[groupIndex];
    // A renderer present in every active level must not fade while the levels change.
    if ((active & rendererMask) == active)
        return 0.999F;
    // The two blending levels get complementary values, so a fade of 0.25 leaves 0.75 for the
    // coarser one.
    float fade = (rendererMask & GetPrimaryLODBit(active)) ? m_Fades[groupIndex] : 1.0F - m_Fades[groupIndex];
    return std::clamp(fade, 0.0F, 0.999F);
}

LODGroupManager& GetLODGroupManager()
{
    static LODGroupManager manager;
    return manager;
}
