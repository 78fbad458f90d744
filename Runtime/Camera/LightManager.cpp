/*
 * Lights pass through three stages: a linked list of added lights with a running choice of main
 * light, a per-camera list of visible lights, and a per-object selection. For a camera the order
 * is CalculateLightCullingParameters, CullLights, the Select functions for its objects, then
 * EndCullLights, which empties the visible list. Both Select functions rank candidates through
 * FindForwardLightsForObject and append a header followed by light pointers to a byte block,
 * returning an offset. They share static working lists, so one selection must finish before the
 * next begins.
 */
#include "Runtime/Camera/LightManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Numerics/ColorSpace.h"

namespace
{
const float kDegreesToRadians = 3.14159265358979F / 180.0F;
// Serves both as the ranking bias and as the gap at which LightFadeFactor refuses to blend, so the
// two uses must change together.
const float kBiasImportant = 1000.0F;
const int kMaxVertexLights = 8;
// Local lights beyond these four are folded into the spherical harmonics instead.
const int kMaxForwardVertexLights = 4;

// While this is null the forward selection treats every object as having no probes.
SceneLightProbesFunction s_SceneLightProbes = nullptr;

// Resolves the cookie on every call. The forward selection uses it to keep lights with a cookie
// out of the main light slot.
bool HasCookie(const Light& light)
{
    return light.GetCookie() != nullptr;
}

// The weights add up to 1, so white has luminance 1 and its brightness equals the light's
// intensity.
float Luminance(const ColorRGBAf& c)
{
    return 0.3F * c.r + 0.59F * c.g + 0.11F * c.b;
}

// A brightness of 0.5 becomes 1000.5 for mode 1 and -999.5 for mode 2, which puts the modes into
// separate bands as long as ordinary brightness stays well below 1000.
float RenderModeBias(int mode)
{
    return mode == 1 ? kBiasImportant : (mode == 2 ? -kBiasImportant : 0.0F);
}

uint32_t LayerBit(const VisibleNode& node)
{
    int layer = node.renderer->GetLayer();
    // A layer outside 0 to 31 yields 0, which matches no culling mask, so the object gets no
    // lights. The check also avoids an undefined shift.
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
}

// Points from the scene towards the light, the opposite of the local +z axis along which it
// shines. AddLightToSH needs this sense.
Vector3f LightDirection(const Light& light)
{
    Transform* transform = light.QueryTransform();
    return transform ? transform->TransformDirection(Vector3f(0, 0, -1)) : Vector3f(0, 0, -1);
}

// Tests the object's local box against the light's frustum moved into object space, which is
// tighter than comparing world boxes. The frustum is square and encloses the cone, so an object
// touching just a corner still passes.
bool SpotTouchesObject(const Light& light, const VisibleNode& node)
{
    float range = light.GetRange();
    Matrix4x4f projection;
    // The near plane scales with the range but is held at 0.0001 or more: a range of 100 gives
    // 0.001, a range of 1 gives 0.0001.
    projection.SetPerspective(light.GetSpotAngle(), 1.0F, std::max(range * 0.00001F, 0.0001F), range);
    // The light shines along +z while the projection looks along -z, so z is mirrored between the
    // two.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f toCone = projection * flip * light.GetWorldToLocalMatrix() * node.worldMatrix;
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(toCone, planes);
    return IntersectAABBPlanes(node.localAABB, planes, kPlaneFrustumCount);
}

bool PointTouchesObject(const Light& light, const VisibleNode& node)
{
    Matrix4x4f worldToLocal;
    // A matrix that cannot be inverted, such as one with a zero scale, gives no local space to
    // test in, so the light is kept.
    if (!InvertMatrix4x4_General3D(node.worldMatrix.GetPtr(), worldToLocal.GetPtr()))
        return true;
    Vector3f center = worldToLocal.MultiplyPoint3(light.GetWorldPosition());
    // The radius has to shrink with the same scale as the box: with an invScale of 0.5, a range of
    // 10 becomes 5 local units.
    return IntersectAABBSphere(node.localAABB, Sphere(center, light.GetRange() * node.invScale));
}

// The pointers go directly behind the header, where GetLights looks for them with this + 1, so
// headerSize must be the full size of the record type. With 8-byte pointers, a VertexLightList
// with three lights takes 8 + 24 = 32 bytes.
void AppendRecord(LightRecordBlock& block, const void* header, size_t headerSize, Light* const* lights, int count)
{
    size_t offset = block.size();
    // Growing the block can move it, so callers keep offsets rather than references to earlier
    // records.
    block.resize(offset + headerSize + sizeof(Light*) * size_t(count));
    std::memcpy(block.data() + offset, header, headerSize);
    if (count > 0)
        std::memcpy(block.data() + offset + headerSize, lights, sizeof(Light*) * size_t(count));
}

// Working lists of one selection; the loops run on the main thread only.
std::vector<Light*>& PixelLights()
{
    // The list is static to keep its capacity between objects; callers clear it before use.
    static std::vector<Light*> lights;
    return lights;
}
std::vector<Light*>& VertexLights()
{
    static std::vector<Light*> lights;
    return lights;
}
} // namespace

float GetLightBrightness(const Light& light)
{
    // A shadowed directional light is favoured strongly: white at intensity 0.5 counts as 8 and
    // outranks an unshadowed one at intensity 5.
    float brightness = Luminance(light.GetColor()) * light.GetIntensity();
    if (light.GetType() == kLightDirectional && light.GetShadows().m_Type != 0)
        brightness *= 16.0F;
    return brightness;
}

void SetSceneLightProbesFunction(SceneLightProbesFunction function)
{
    s_SceneLightProbes = function;
}

LightManager::LightManager() {}

LightManager::~LightManager()
{
    m_Lights.clear();
}

void LightManager::AddLight(Light* light)
{
    m_Lights.push_back(light->GetLightListNode());
    UpdateMainLight(light);
}

void LightManager::RemoveLight(Light* light)
{
    // Unlinking comes first because RecomputeMainLight walks the list and could otherwise choose
    // the departing light again.
    light->GetLightListNode().RemoveFromList();
    if (light == m_MainLight)
        RecomputeMainLight();
}

// Lights that cannot be the main light get importance 0, which is never accepted below. This also
// handles a current main light that has just become ineligible.
void LightManager::UpdateMainLight(Light* light)
{
    float importance = 0.0F;
    if (light->GetType() == kLightDirectional && light->GetRenderMode() != 2 && light->GetLightmappingMode() != 2)
        importance = GetLightBrightness(*light);
    // When the main light gets weaker, another may now beat it, and only a full walk can tell. If
    // it drops from 2 to 0.5 while another stands at 1, the other one takes over.
    if (light == m_MainLight && importance < m_MainLightImportance)
    {
        RecomputeMainLight();
        return;
    }
    // The strict comparison leaves the current main light in place on a tie.
    if ((m_MainLight == nullptr || importance > m_MainLightImportance) && importance > 0.0F)
    {
        m_MainLight = light;
        m_MainLightImportance = importance;
    }
}

void LightManager::RecomputeMainLight()
{
    // Clearing the choice first lets the lights compete from zero and keeps UpdateMainLight from
    // starting another recompute during the walk.
    m_MainLight = nullptr;
    m_MainLightImportance = 0.0F;
    for (ListNode<Light>& node : m_Lights)
        UpdateMainLight(node.GetData());
}

void CalculateLightCullingParameters(Camera& camera, LightCullingParameters& out)
{
    out.camera = &camera;
    out.position = camera.GetPosition();
    Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // Camera space looks along -z, so the camera's z axis in world space is negated.
    out.viewDirection = NormalizeSafe(-cameraToWorld.MultiplyVector3(Vector3f(0, 0, 1)), Vector3f(0, 0, 1));
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), out.planes);
    out.farClip = camera.GetFar();
}

// Appends to the visible list without clearing it, so EndCullLights has to run before the next
// camera. Lights that miss the view stay in the list with onScreen false, because they can still
// contribute as vertex or spherical-harmonics lights.
void LightManager::CullLights(const LightCullingParameters& parameters)
{
    m_CullingRequested = true;
    const float infinity = std::numeric_limits<float>::infinity();
    for (ListNode<Light>& node : m_Lights)
    {
        Light& light = *node.GetData();
        if (light.GetLightmappingMode() == 2 || light.GetCullingMask() == 0)
            continue;
        VisibleLight visible;
        visible.light = &light;
        if (light.GetType() == kLightDirectional)
        {
            visible.onScreen = true;
            visible.bounds = AABB(Vector3f::zero, Vector3f(infinity, infinity, infinity));
            m_VisibleLights.push_back(visible);
            continue;
        }
        const Vector3f& p = light.GetWorldPosition();
        float range = light.GetRange();
        bool spot = light.GetType() == kLightSpot;
        // The sphere sits at the apex and must reach the rim of the flat end, which lies farther
        // away than the range.
        float radius = spot ? range * light.GetInvCosHalfSpotAngle() : range;
        visible.onScreen = IntersectSpherePlanes(p, radius, parameters.planes, 6);
        float distance = Dot(p - parameters.position, parameters.viewDirection);
        if (spot)
        {
            Transform* transform = light.QueryTransform();
            Vector3f forward = transform ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
            Vector3f right = transform ? transform->TransformDirection(Vector3f(1, 0, 0)) : Vector3f(1, 0, 0);
            Vector3f up = transform ? transform->TransformDirection(Vector3f(0, 1, 0)) : Vector3f(0, 1, 0);
            // Half the width of the square end: at 90 degrees and a range of 10 it is 10. The box
            // is built from the apex and the four corners of that square.
            float side = range * std::tan(light.GetSpotAngle() * 0.5F * kDegreesToRadians);
            Vector3f end = p + forward * range;
            const Vector3f points[5] = { p, end + right * side + up * side, end - right * side + up * side,
                                         end + right * side - up * side, end - right * side - up * side };
            visible.bounds = AABB(p, Vector3f::zero);
            float nearest = Dot(p - parameters.position, parameters.viewDirection);
            for (const Vector3f& point : points)
            {
                visible.bounds.Encapsulate(point);
                nearest = std::min(nearest, Dot(point - parameters.position, parameters.viewDirection));
            }
            // Both values are lower bounds on the depth at which the light begins, so the larger
            // is the tighter. With a far clip of 100, a 90-degree spot of range 10 at depth 105
            // facing away gives 105 against 90.9 and is off screen, although its sphere crosses
            // the far plane.
            if (std::max(nearest, distance - radius) > parameters.farClip)
                visible.onScreen = false;
        }
        else
            visible.bounds = AABB(p, Vector3f(range, range, range));
        m_VisibleLights.push_back(visible);
    }
    m_CullingDone = true;
}

// Call this after the camera's objects have been selected, since selection reads the visible list.
void LightManager::EndCullLights()
{
    m_VisibleLights.clear();
    m_CullingRequested = false;
    m_CullingDone = false;
}

LightManager* GetLightManagerPtr()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? &settings->GetLightManager() : nullptr;
}

int FindForwardLightsForObject(const LightManager& manager, const VisibleNode& node, bool excludeBaked,
                               LightCandidates& candidates)
{
    // Existing entries belong to the caller, so only the part from here on is sorted and counted.
    size_t first = candidates.size();
    uint32_t layerBit = LayerBit(node);
    const Vector3f& center = node.worldAABB.m_Center;
    for (const VisibleLight& visible : manager.GetVisibleLights())
    {
        Light& light = *visible.light;
        if (excludeBaked && light.GetLightmappingMode() == 1)
            continue;
        if ((light.GetCullingMask() & layerBit) == 0 || !IsLightValid(light))
            continue;
        int type = light.GetType();
        // The world box comparison is cheap and rejects most misses before the object-space test
        // builds its matrices. Directional lights skip both tests.
        if (type == kLightSpot &&
            (!IntersectAABBAABB(node.worldAABB, visible.bounds) || !SpotTouchesObject(light, node)))
            continue;
        if (type == kLightPoint &&
            (!IntersectAABBAABB(node.worldAABB, visible.bounds) || !PointTouchesObject(light, node)))
            continue;
        float importance = GetLightBrightness(light);
        if (type == kLightSpot || type == kLightPoint)
            importance *= Light::AttenuateSquaredDistance(SqrMagnitude(center - light.GetWorldPosition()), light.GetRange());
        // The bias is added after attenuation, so distance cannot weaken it.
        candidates.push_back({ &light, importance + RenderModeBias(light.GetRenderMode()), visible.onScreen });
    }
    // The stable sort keeps equally important lights in visible-list order, so ties do not
    // reshuffle the split.
    std::stable_sort(candidates.begin() + first, candidates.end(),
                     [](const ForwardLightCandidate& a, const ForwardLightCandidate& b) { return a.importance > b.importance; });
    return int(candidates.size() - first);
}

// The factor is the light's position between its neighbours: importances 5, 3, 1 give 2 / 4.001,
// about 0.5. It nears 0 as the next light catches up, which hides the moment they swap places.
// When false is returned, fade is left untouched.
bool LightFadeFactor(const ForwardLightCandidate* candidates, int count, int index, float& fade)
{
    if (index <= 0 || index >= count - 1)
        return false;
    float span = candidates[index - 1].importance - candidates[index + 1].importance;
    if (span >= kBiasImportant)
        return false;
    // The small addend prevents a division by zero when all three importances are equal.
    fade = std::clamp((candidates[index].importance - candidates[index + 1].importance) / (span + 0.001F), 0.0F, 1.0F);
    return true;
}

// Projects the light onto nine basis functions and adds the result to sh, three colour channels
// per function. The weight scales linearly, so a light can be split between here and another path.
void AddLightToSH(const VisibleNode& node, const Light& light, float sh[27], float weight)
{
    const Vector3f& center = node.worldAABB.m_Center;
    ColorRGBAf color = GammaToActiveColorSpace(light.GetColor());
    Vector3f t;
    float scale;
    if (light.GetType() == kLightDirectional)
    {
        t = LightDirection(light);
        scale = light.GetIntensity();
    }
    else
    {
        t = NormalizeSafe(light.GetWorldPosition() - center);
        float range2 = light.GetRange() * light.GetRange();
        // Dividing by invScale turns the local extent into world units, to match the range and
        // distance.
        Vector3f extent = node.localAABB.m_Extent / node.invScale;
        float radius2 = SqrMagnitude(extent);
        float distance2 = SqrMagnitude(center - light.GetWorldPosition());
        // An object larger than the light's reach is lit in part only, so the intensity falls by
        // the ratio of squares: a range of 5 against a radius of 10 leaves a quarter.
        float intensity = radius2 > range2 ? light.GetIntensity() * range2 / radius2 : light.GetIntensity();
        // Taking the larger value stops a light close to or inside the object from flooding all of
        // it.
        scale = intensity / (1.0F + 25.0F * std::max(radius2, distance2) / range2);
    }
    const float x = t.x, y = t.y, z = t.z;
    const float basis[9] = { 0.2820948F,
                             -0.48860252F * y,
                             0.48860252F * z,
                             -0.48860252F * x,
                             1.0925485F * x * y,
                             -1.0925485F * y * z,
                             0.9461747F * (z * z - 0.33333334F),
                             -1.0925485F * x * z,
                             0.54627424F * (x * x - y * y) };
    const float factor = 2.0F * weight * 2.956793F;
    const float rgb[3] = { color.r * scale, color.g * scale, color.b * scale };
    for (int k = 0; k < 9; ++k)
        for (int c = 0; c < 3; ++c)
            sh[k * 3 + c] += rgb[c] * basis[k] * factor;
}

size_t SelectForwardLights(const LightManager& manager, const VisibleNode& node, bool lightmapped, bool dualLightmaps,
                           bool vertexFallback, int pixelLightCount, bool noAddLights, const ColorRGBAf& ambient,
                           LightRecordBlock& block, LightCandidates& scratch)
{
    BaseRenderer& renderer = *node.renderer;
    // Intermediate renderers are not components, so they get null here and take no probes.
    Renderer* component = renderer.GetRendererType() != kRendererIntermediate ? dynamic_cast<Renderer*>(&renderer) : nullptr;
    const LightProbeData* probes = s_SceneLightProbes ? s_SceneLightProbes() : nullptr;
    bool useProbes = component && component->GetUseLightProbes() && probes && !probes->positions.empty();
    // Lightmaps and probes already contain the baked lights, so those are left out to avoid
    // counting them twice; with dual lightmaps, probes alone do not exclude them.
    bool excludeBaked = lightmapped || (useProbes && !dualLightmaps);

    size_t scratchStart = scratch.size();
    int count = FindForwardLightsForObject(manager, node, excludeBaked, scratch);
    // Taken after the search, which may reallocate scratch. It stays valid because nothing is
    // added to scratch until the final resize.
    const ForwardLightCandidate* candidates = scratch.data() + scratchStart;

    ForwardLightRecord record;
    // Also zeroes the padding, which is copied into the block along with the fields.
    std::memset(&record, 0, sizeof(record));
    record.pixelFade = 1.0F;
    record.vertexFade = 1.0F;
    std::vector<Light*>& pixel = PixelLights();
    std::vector<Light*>& vertex = VertexLights();
    pixel.clear();
    vertex.clear();

    if (vertexFallback)
    {
        // The fallback takes the strongest lights as vertex lights and sets no main light or
        // ambient term.
        int n = std::min(std::min(gGraphicsCaps.maxLights, kMaxVertexLights), count);
        for (int i = 0; i < n; ++i)
            vertex.push_back(candidates[i].light);
    }
    else
    {
        uint32_t layerBit = LayerBit(node);
        Light* main = manager.GetMainLight();
        if (main && (main->GetCullingMask() & layerBit) && !HasCookie(*main) &&
            !(useProbes && !dualLightmaps && main->GetLightmappingMode() == 1))
            record.mainLight = main;
        // The reciprocal of the constant basis value 0.2820948, so multiplying by that basis gives
        // back the ambient colour.
        const float sh0 = 3.5449078F;
        record.sh[0] = ambient.r * sh0;
        record.sh[1] = ambient.g * sh0;
        record.sh[2] = ambient.b * sh0;

        int fadeIndex = -1;
        for (int j = 0; j < count; ++j)
        {
            Light* light = candidates[j].light;
            int mode = light->GetRenderMode();
            bool directional = light->GetType() == kLightDirectional;
            bool usable = !lightmapped || light->GetLightmappingMode() != 0;
            if (light == record.mainLight && usable)
                continue;
            bool toVertex = false;
            // Without a scene main light, the first suitable directional light in the ranking is
            // promoted.
            if (record.mainLight == nullptr && directional)
            {
                if (mode == 2)
                    toVertex = true;
                else if (!HasCookie(*light) && usable)
                {
                    record.mainLight = light;
                    continue;
                }
            }
            // Mode 1 gets a per-pixel slot even past the limit, mode 2 gets none, and the rest
            // fill what remains. Noting the automatic light that takes the last slot lets it fade
            // before it loses that slot.
            if (!toVertex && (mode == 1 || (mode != 2 && int(pixel.size()) < pixelLightCount)) && !noAddLights)
            {
                // An off-screen light is dropped without using a slot, leaving it to the next
                // candidate.
                if (candidates[j].onScreen)
                {
                    pixel.push_back(light);
                    if (int(pixel.size()) == pixelLightCount && mode != 1)
                        fadeIndex = j;
                }
                continue;
            }
            if (lightmapped)
                continue;
            // Directional lights do not use vertex slots. Of six local lights left over, four
            // become vertex lights and two go into the harmonics.
            if (directional || int(vertex.size()) >= kMaxForwardVertexLights)
                AddLightToSH(node, *light, record.sh, 1.0F);
            else
                vertex.push_back(light);
        }

        float fade = 1.0F;
        bool faded = fadeIndex >= 0 && LightFadeFactor(candidates, count, fadeIndex, fade);
        if (faded)
            record.pixelFade = fade;
        int pixelBefore = int(pixel.size());
        int vertexBefore = int(vertex.size());
        bool cut = false;
        // What the fading light loses per pixel is made up elsewhere: a directional light with
        // fade 0.7 adds 0.3 of itself to the harmonics, a local one joins the front of the vertex
        // list.
        if (faded && !lightmapped)
        {
            Light* fading = candidates[fadeIndex].light;
            if (fading->GetType() == kLightDirectional)
                AddLightToSH(node, *fading, record.sh, 1.0F - record.pixelFade);
            else
            {
                vertex.insert(vertex.begin(), pixel.back());
                if (int(vertex.size()) > kMaxForwardVertexLights)
                {
                    vertex.pop_back();
                    cut = true;
                }
            }
        }
        if (!vertex.empty())
        {
            float vertexFade = 1.0F;
            int index = pixelBefore + vertexBefore - 1 - (cut ? 1 : 0);
            record.vertexFade = LightFadeFactor(candidates, count, index, vertexFade) ? vertexFade : 1.0F;
        }
    }

    // Runs for both branches; after the vertex fallback the harmonics hold the probe lighting
    // alone.
    if (useProbes)
    {
        float probeSH[27];
        Vector4f weights;
        Vector3f position = component->GetLightProbeSamplePosition(&node.worldAABB);
        InterpolateLightProbes(*probes, position, &component->GetLightProbeHint(), -1, probeSH, weights);
        for (int k = 0; k < 27; ++k)
            record.sh[k] += probeSH[k];
    }

    // The counts must be read before the lists are joined, because GetVertexLights finds its start
    // from pixelLightCount.
    record.pixelLightCount = int(pixel.size());
    record.vertexLightCount = int(vertex.size());
    pixel.insert(pixel.end(), vertex.begin(), vertex.end());
    size_t offset = block.size();
    AppendRecord(block, &record, sizeof(record), pixel.data(), int(pixel.size()));
    scratch.resize(scratchStart);
    return offset;
}

// hasLightmap excludes the baked lights from the ranking, and the strongest of the rest are taken
// up to the device limit or eight, whichever is smaller.
size_t SelectVertexLights(const LightManager& manager, const VisibleNode& node, bool hasLightmap,
                          LightRecordBlock& block, LightCandidates& scratch)
{
    size_t scratchStart = scratch.size();
    int count = FindForwardLightsForObject(manager, node, hasLightmap, scratch);
    int n = std::min(std::min(gGraphicsCaps.maxLights, kMaxVertexLights), count);
    std::vector<Light*>& lights = VertexLights();
    lights.clear();
    for (int i = 0; i < n; ++i)
        lights.push_back(scratch[scratchStart + size_t(i)].light);
    // The zero padding keeps the header at 8 bytes, so 8-byte pointers behind it stay aligned.
    VertexLightList header{ n, 0 };
    size_t offset = block.size();
    AppendRecord(block, &header, sizeof(header), lights.data(), n);
    scratch.resize(scratchStart);
    return offset;
}

// The length is twice the triangle's area, so summing these weights larger triangles more. A
// degenerate triangle gives a zero vector, and swapping b and c flips the sign.
Vector3f CalcRawNormalFromTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Cross(b - a, c - a);
}
