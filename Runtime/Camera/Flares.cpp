/*
 * Keeps a table of flares, fades each one per camera by whether it can be seen, and draws it as a
 * row of textured quads through the screen centre. A handle from AddFlare indexes both the entry
 * table and each registered camera's brightness list, so the two must grow together. FlareLayer
 * registers the camera on its own game object; an unregistered camera draws no flares.
 * RenderFlares first updates the brightness of the current camera, then draws in camera space with
 * the view matrix set to identity.
 */
#include "Runtime/Camera/Flares.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const uint32_t kFlareChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// A directional source has no distance of its own, so its occlusion ray gets this length.
const float kDirectionalRayLength = 10000.0F;
const int s_FlareTextureID = GetPropertyNameID("_FlareTexture");

PPtr<Material> s_FlareMaterial;
std::unique_ptr<FlareManager> s_FlareManager;

// Written straight into vertex buffer memory, so the fields must stay in step with kFlareChannels.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

ColorRGBAf Scaled(const ColorRGBAf& c, float f)
{
    return ColorRGBAf(c.r * f, c.g * f, c.b * f, c.a * f);
}

ColorRGBAf Multiplied(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Brightness can push a colour above 1, so it is clamped before rounding; 0.5 becomes 128.
ColorRGBA32 ToBytes(const ColorRGBAf& c)
{
    auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0F, 1.0F) * 255.0F + 0.5F); };
    return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

bool InsideViewport(const Vector3f& v)
{
    return v.x > 0.0F && v.x < 1.0F && v.y > 0.0F && v.y < 1.0F;
}
} // namespace

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Dereference();
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Texture>(texture);
    // A negative value marks the offsets as not yet computed, since they depend on the texture
    // just replaced.
    m_HalfTexelX = m_HalfTexelY = -1.0F;
}

void Flare::GetHalfTexelOffset(float& x, float& y)
{
    if (m_HalfTexelX < 0.0F)
    {
        Texture* texture = GetTexture();
        // Without a texture the offset is cached as zero, and that zero stays until the marker is
        // set again.
        m_HalfTexelX = texture ? 0.5F * std::fabs(texture->GetTexelSizeX()) : 0.0F;
        m_HalfTexelY = texture ? 0.5F * std::fabs(texture->GetTexelSizeY()) : 0.0F;
    }
    x = m_HalfTexelX;
    y = m_HalfTexelY;
}

IMPLEMENT_CLASS(Flare)
IMPLEMENT_OBJECT_SERIALIZE(Flare)

Flare* ResolveFlare(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The ID may belong to an object of another class, so it is resolved as a plain Object and
    // checked before the cast.
    Object* object = PPtr<Object>::FromInstanceID(instanceID).Dereference();
    return object && object->IsDerivedFrom(ClassID(Flare)) ? static_cast<Flare*>(object) : nullptr;
}

// Images are counted from the top row down while v grows upwards, hence the subtractions from 1.
// The half-texel insets hx and hy keep filtering from picking up the neighbouring image.
FlareImageRect GetFlareImageRect(int layout, int imageIndex, float hx, float hy)
{
    // Indices and layouts come from files: wide arithmetic keeps any value defined.
    const long long i = imageIndex;
    FlareImageRect r;
    if (layout == Flare::kLayoutLargeRestSmall)
    {
        if (i == 0)
            return { hx, 1.0F - hx, 0.5F + hy, 1.0F };
        // Image 0 takes the top half; the rest are quarter-height cells, two to a row, below it.
        // Index 3 gives column 0, row 1: u from 0 to 0.5 and v from 0 to 0.25, before insets.
        const float c = float((i - 1) % 2), row = float((i - 1) / 2);
        r.umin = c * 0.5F + hx;
        r.umax = (c + 1) * 0.5F - hx;
        r.vlower = 1.0F - ((row + 1) * 0.25F + 0.5F - hy);
        r.vupper = 1.0F - (row * 0.25F + 0.5F + hy);
        return r;
    }
    if (layout == Flare::kLayoutMixedSizes)
    {
        if (i == 0)
            return { 0.0F, 1.0F - hx, 0.5F + hy, 1.0F };
        if (i == 1)
            return { 0.0F, 0.5F - hx, 0.25F + hy, 0.5F };
        if (i == 2)
            return { 0.0F, 0.5F - hx, hy, 0.25F };
        // Images 1 and 2 are stacked in the lower left; from 3 on, small cells fill the lower
        // right. Index 6 gives column 1, row 1: u from 0.75 to 1 and v from 0.25 to 0.375, before
        // insets.
        const float c = float((i - 3) % 2), row = float((i - 3) / 2);
        r.umin = 0.5F + c * 0.25F + hx;
        r.umax = 0.5F + (c + 1) * 0.25F - hx;
        r.vlower = 1.0F - ((row + 1) * 0.125F + 0.5F - hy);
        r.vupper = 1.0F - (row * 0.125F + 0.5F + hy);
        return r;
    }
    // A square grid with layout - 1 cells a side, or the whole texture as one cell for the other
    // small values, so the divisor is at least 1. Layout 4 with index 5 is column 2, row 1 of a
    // 3x3 grid.
    const long long cells = layout > 2 ? (long long)layout - 1 : 1;
    const float step = 1.0F / float(cells);
    const float c = float(i % cells), row = float(i / cells);
    r.umin = c * step + hx;
    r.umax = (c + 1) * step - hx;
    r.vlower = 1.0F - ((row + 1) * step - hy);
    r.vupper = 1.0F - (row * step + hy);
    return r;
}

FlareManager& GetFlareManager()
{
    // The material is checked on each call and made again if it no longer resolves. If the shader
    // cannot be found it stays null, and RenderFlares then draws nothing.
    if (s_FlareMaterial.Dereference() == nullptr)
        if (Shader* shader = GetBuiltinResource<Shader>("Internal-Flare.shader"))
            s_FlareMaterial = PPtr<Material>(Material::CreateMaterial(*shader, 13));
    if (!s_FlareManager)
        s_FlareManager = std::make_unique<FlareManager>();
    return *s_FlareManager;
}

FlareManager* GetFlareManagerPtr()
{
    return s_FlareManager.get();
}

// Entries and camera lists go with the manager, so old handles mean nothing to the next one and
// cameras must be added again.
void DeleteFlareManager()
{
    s_FlareManager.reset();
}

// Hands out the lowest free slot, else a new one: with slot 1 of 0 to 2 freed the result is 1,
// otherwise 3. A reused slot has its brightness zeroed for each camera, or the new flare would
// start with the fade of the old one.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i] = FlareEntry();
            for (auto& list : m_Brightness)
                list.second[i] = 0.0F;
            return int(i);
        }
    m_Entries.push_back(FlareEntry());
    for (auto& list : m_Brightness)
        list.second.push_back(0.0F);
    return int(m_Entries.size()) - 1;
}

// Stores the flare's ID and not its pointer, so a flare destroyed later resolves to null when
// drawing. The fade reached so far is kept; an out-of-range handle is ignored.
void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& positionOrDirection, bool directional,
                               float brightness, const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreMask)
{
    if (handle < 0 || size_t(handle) >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[handle];
    entry.flareID = flare ? flare->GetInstanceID() : 0;
    entry.position = positionOrDirection;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoreMask = ignoreMask;
}

void FlareManager::DeleteFlare(int handle)
{
    // The slot is marked free but not erased, because erasing would shift the handles of the
    // flares behind it.
    if (handle >= 0 && size_t(handle) < m_Entries.size())
        m_Entries[handle].used = false;
}

void FlareManager::AddCamera(const Camera& camera)
{
    // Sized to the present table; adding a camera again restarts its fades from zero.
    m_Brightness[camera.GetInstanceID()].assign(m_Entries.size(), 0.0F);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Brightness.erase(camera.GetInstanceID());
}

const std::vector<float>* FlareManager::GetBrightness(const Camera& camera) const
{
    auto it = m_Brightness.find(camera.GetInstanceID());
    return it == m_Brightness.end() ? nullptr : &it->second;
}

bool FlareManager::IsVisible(const Camera& camera, const FlareEntry& entry) const
{
    const Vector3f eye = camera.GetPosition();
    // A directional light's axis points where its light goes: it shines from the opposite side.
    const Vector3f towards = entry.directional ? -entry.position : entry.position - eye;
    // For a directional source this tests a point beside the eye in the source's direction. A
    // point behind the camera can still project into the viewport, so the depth is checked as
    // well.
    const Vector3f viewport = camera.WorldToViewportPoint(eye + towards);
    if (!InsideViewport(viewport) || viewport.z <= 0.0F)
        return false;
    if (!entry.directional && viewport.z >= camera.GetFar())
        return false;
    // Without a physics manager nothing can block the view, and the flare counts as visible.
    GameManager* physics = static_cast<GameManager*>(GetManagerIfExists(ManagerContext::kPhysicsManager));
    if (physics == nullptr)
        return true;
    const float distance = entry.directional ? kDirectionalRayLength : Magnitude(towards);
    if (distance <= 0.0F)
        return true;
    const Vector3f direction = entry.directional ? Normalize(towards) : towards / distance;
    // Layers in ignoreMask are left out of the ray, so they do not hide the flare; a null result
    // means nothing was hit.
    return physics->Raycast(eye, direction, distance, int(~entry.ignoreMask)) == nullptr;
}

void FlareManager::UpdateBrightness()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    auto list = m_Brightness.find(camera->GetInstanceID());
    if (list == m_Brightness.end())
        return;
    TimeManager* time = GetTimeManagerPtr();
    // While playing, a fade in takes a third of a second and a fade out twice that: a frame of
    // 0.02 s adds 0.06 or removes 0.03. Otherwise the step of 3 reaches the target in one call.
    const float step = IsGamePlaying() && time ? 3.0F * time->GetDeltaTime() : 3.0F;
    std::vector<float>& brightness = list->second;
    for (size_t i = 0; i < m_Entries.size() && i < brightness.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        // A flare whose layers are all ignored keeps its present brightness: layerMask 4 with
        // ignoreMask 6 leaves 0.
        if (!entry.used || (entry.layerMask & ~entry.ignoreMask) == 0)
            continue;
        const float target = IsVisible(*camera, entry) ? 1.0F : 0.0F;
        float& b = brightness[i];
        if (target > b)
            b = std::min(b + step, 1.0F);
        else if (target < b)
            b = std::max(b - step * 0.5F, 0.0F);
    }
}

void FlareManager::RenderFlares()
{
    Material* material = s_FlareMaterial;
    Shader* shader = material ? material->GetShader() : nullptr;
    if (shader == nullptr)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    // Must come before the list is read, so that this frame draws with the new fade. Each call
    // advances it, so a second call in a frame would fade twice as fast.
    UpdateBrightness();
    const std::vector<float>* brightness = GetBrightness(*camera);
    if (brightness == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    Matrix4x4f savedView, savedWorld;
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView.GetPtr());
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld.GetPtr());
    // Positions are moved into camera space below; a remaining view matrix would transform them a
    // second time.
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());

    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    Texture* bound = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_Entries.size() && i < brightness->size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        Flare* flare = ResolveFlare(entry.flareID);
        if (!entry.used || (*brightness)[i] <= 0.0F || flare == nullptr)
            continue;
        // A directional flare needs just a direction, so it is placed at twice the near distance,
        // 0.6 for a near plane of 0.3. Quad sizes scale with depth, so this choice does not change
        // how large it looks.
        const Vector3f p = entry.directional
                               ? worldToCamera.MultiplyVector3(-entry.position * (2.0F * camera->GetNear()))
                               : worldToCamera.MultiplyPoint3(entry.position);
        Texture* texture = flare->GetTexture();
        if (texture == nullptr)
            continue;
        // Neighbouring flares with the same texture share one pass. The global texture is set
        // before the pass is applied, so that the pass can pick it up.
        if (texture != bound)
        {
            if (Tintscape::PropertySheet* global = Tintscape::GetGlobalProperties())
                global->SetTexture(s_FlareTextureID, texture);
            channels = material->SetPassWithShader(0, shader, 0);
            bound = texture;
        }
        if (channels)
            RenderFlare(*flare, p, (*brightness)[i] * entry.brightness, entry, *channels);
    }
    // The early returns all lie before the matrices are changed, so this restore is reached
    // whenever they were.
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

void FlareManager::RenderFlare(Flare& flare, const Vector3f& p, float b, const FlareEntry& entry,
                               const ChannelAssigns& channels)
{
    float hx, hy;
    flare.GetHalfTexelOffset(hx, hy);
    float dx = 1.0F, dy = 0.0F;
    const float planar = p.x * p.x + p.y * p.y;
    // Direction from the screen centre to the flare, for rotated elements: (3, 4) gives (0.6,
    // 0.8). Close to the centre it has no meaning and the length nears zero, so (1, 0) stays.
    if (planar > 0.00001F)
    {
        const float length = std::sqrt(planar);
        dx = p.x / length;
        dy = p.y / length;
    }
    if (flare.GetUseFog())
        if (RenderSettings* settings = GetRenderSettingsPtr())
            b *= 1.0F - settings->CalcFogFactor(p.z);

    const std::vector<FlareElement>& elements = flare.GetElements();
    if (elements.empty())
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* memory = nullptr;
    const uint32_t vertexCount = uint32_t(elements.size() * 4);
    // If no buffer space is given, this flare is skipped for the frame.
    if (!vbo.GetChunk(kFlareChannels, vertexCount, 0, kDrawQuads, &memory, nullptr) || !memory)
        return;
    FlareVertex* out = static_cast<FlareVertex*>(memory);
    for (const FlareElement& element : elements)
    {
        const FlareImageRect rect = GetFlareImageRect(flare.GetTextureLayout(), element.imageIndex, hx, hy);
        // p.z is negative in front of the camera, and so is the half size.
        float h = 0.01F * element.size * p.z;
        if (element.zoom)
            h *= b;
        // The corners are (sx, sy) turned in quarter steps. Unrotated, that is a square of half
        // side h, whose corners lie about 1.4 h from its centre; the factor 1.4 gives a rotated
        // square nearly the same size, with a diagonal along the line to the screen centre.
        const float sx = element.rotate ? 1.4F * h * dx : h;
        const float sy = element.rotate ? 1.4F * h * dy : h;
        // 0 puts the element on the flare, 1 at the screen centre and 2 at the mirrored point
        // opposite.
        const float t = element.position;
        const float qx = (1.0F - t) * p.x, qy = (1.0F - t) * p.y;
        ColorRGBAf color;
        // With the light's colour, brightness dims the element only if fade is set; with its own
        // colour it is dimmed regardless.
        if (element.useLightColor)
        {
            color = Multiplied(element.color, entry.color);
            if (element.fade)
                color = Scaled(color, b);
        }
        else
            color = Scaled(element.color, b);
        const ColorRGBA32 bytes = ToBytes(color);
        *out++ = { Vector3f(qx - sx, qy - sy, p.z), bytes, rect.umax, rect.vupper };
        *out++ = { Vector3f(qx + sy, qy - sx, p.z), bytes, rect.umin, rect.vupper };
        *out++ = { Vector3f(qx + sx, qy + sy, p.z), bytes, rect.umin, rect.vlower };
        *out++ = { Vector3f(qx - sy, qy + sx, p.z), bytes, rect.umax, rect.vlower };
    }
    // The chunk must be released with the number of vertices written before it can be drawn.
    vbo.ReleaseChunk(vertexCount, 0);
    vbo.DrawChunk(channels, uint32_t(elements.size() * 2));
}

void FlareLayer::AddToManager()
{
    if (Camera* camera = GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponent<Camera>() : nullptr)
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    // Uses the accessor that does not create, so removing a layer after the manager is gone does
    // not bring a new one to life.
    FlareManager* manager = GetFlareManagerPtr();
    Camera* camera = GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponent<Camera>() : nullptr;
    if (manager && camera)
        manager->RemoveCamera(*camera);
}

IMPLEMENT_CLASS(FlareLayer)
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)
