#pragma once
// Every enabled light of the scene and the directional light that serves as
// the main light; per camera the lights culled against it; per drawn object
// the lights that touch it, ranked and split into main, per-pixel, vertex and
// spherical-harmonics lights.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Numerics/AABB.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Plane.h"
#include "Runtime/Utilities/LinkedList.h"

class Camera;
class Light;
struct LightProbeData;

// What light culling needs of the camera being rendered.
struct LightCullingParameters
{
    Camera* camera = nullptr;
    Vector3f position;
    // Unit vector the camera looks along.
    Vector3f viewDirection{0, 0, -1};
    Plane planes[6];
    float farClip = 1000.0F;
};
void CalculateLightCullingParameters(Camera& camera, LightCullingParameters& out);

struct VisibleLight
{
    Light* light = nullptr;
    bool onScreen = false;
    AABB bounds;
};

struct ForwardLightCandidate
{
    Light* light;
    float importance;
    bool onScreen;
};

// One object's lights for the forward loop; the per-pixel lights, then the
// vertex lights, follow it in its block.
struct ForwardLightRecord
{
    float sh[27];
    Light* mainLight;
    int pixelLightCount;
    int vertexLightCount;
    float pixelFade;
    float vertexFade;

    Light* const* GetLights() const { return reinterpret_cast<Light* const*>(this + 1); }
    Light** GetLights() { return reinterpret_cast<Light**>(this + 1); }
    Light* const* GetVertexLights() const { return GetLights() + pixelLightCount; }
};

// One object's lights for the vertex-lit loop; the lights follow it.
struct VertexLightList
{
    int32_t count;
    int32_t padding;
    Light* const* GetLights() const { return reinterpret_cast<Light* const*>(this + 1); }
};

// A growable byte block reused from frame to frame; records are found by offset.
typedef std::vector<uint8_t> LightRecordBlock;
typedef std::vector<ForwardLightCandidate> LightCandidates;

inline const ForwardLightRecord& GetForwardLightRecord(const LightRecordBlock& block, size_t offset)
{
    return *reinterpret_cast<const ForwardLightRecord*>(block.data() + offset);
}
inline const VertexLightList& GetVertexLightList(const LightRecordBlock& block, size_t offset)
{
    return *reinterpret_cast<const VertexLightList*>(block.data() + offset);
}

class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    void AddLight(Light* light);
    void RemoveLight(Light* light);
    // After adding, loading or a colour change of an added light.
    void UpdateMainLight(Light* light);
    void RecomputeMainLight();
    Light* GetMainLight() const { return m_MainLight; }
    float GetMainLightImportance() const { return m_MainLightImportance; }
    const List<ListNode<Light>>& GetAllLights() const { return m_Lights; }

    void CullLights(const LightCullingParameters& parameters);
    void EndCullLights();
    const std::vector<VisibleLight>& GetVisibleLights() const { return m_VisibleLights; }

private:
    List<ListNode<Light>> m_Lights;
    std::vector<VisibleLight> m_VisibleLights;
    Light* m_MainLight = nullptr;
    float m_MainLightImportance = 0.0F;
    bool m_CullingRequested = false;
    bool m_CullingDone = false;
};

// The manager of the current scene's render settings; null without them.
LightManager* GetLightManagerPtr();

// Appends the lights that touch the object to the candidates, most important first; returns how many.
int FindForwardLightsForObject(const LightManager& manager, const VisibleNode& node, bool excludeBaked,
                               LightCandidates& candidates);
// Appends the object's record to the block; returns its offset.
size_t SelectForwardLights(const LightManager& manager, const VisibleNode& node, bool lightmapped, bool dualLightmaps,
                           bool vertexFallback, int pixelLightCount, bool noAddLights, const ColorRGBAf& ambient,
                           LightRecordBlock& block, LightCandidates& scratch);
size_t SelectVertexLights(const LightManager& manager, const VisibleNode& node, bool hasLightmap,
                          LightRecordBlock& block, LightCandidates& scratch);
// False when the light at index has no neighbour on both sides or they differ by the render-mode bias.
bool LightFadeFactor(const ForwardLightCandidate* candidates, int count, int index, float& fade);
void AddLightToSH(const VisibleNode& node, const Light& light, float sh[27], float weight);
// The unnormalised normal (b - a) x (c - a).
Vector3f CalcRawNormalFromTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// The importance of a light before attenuation and bias.
float GetLightBrightness(const Light& light);

// The probe set the forward selection adds to objects that use probes; null
// while no scene provides one.
typedef const LightProbeData* (*SceneLightProbesFunction)();
void SetSceneLightProbesFunction(SceneLightProbesFunction function);
