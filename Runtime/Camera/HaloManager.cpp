/*
 * Keeps one entry per halo under an integer handle and draws the entries for the current camera as
 * one dynamic triangle strip. A Halo takes a handle from the level's manager when it is
 * registered, pushes its position, colour, size and layer bit through UpdateEntry, and gives the
 * handle up on removal. The manager enters itself into the render manager's list on awake and
 * creates the material, which is static and so shared. RenderRenderable moves entries into camera
 * space, culls and fades them, and issues a single draw.
 */
#include "Runtime/Camera/HaloManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const int kHaloQueue = 3000;
// One leading centre, nine pairs of centre and rim, and two closing centres: 1 + 9 * 2 + 2 = 21.
// WriteHalo has to write exactly this many, because the chunk size and the released vertex count
// are computed from it.
const int kVerticesPerHalo = 21;
const int kTrianglesPerHalo = 19;
const uint32_t kHaloChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

PPtr<Material> s_HaloMaterial;

// Written straight into chunk memory, so the fields have to match the channels in kHaloChannels:
// position, colour, one pair of texture coordinates.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

// A fan of eight triangles around the centre as one strip; the doubled centre at
// both ends joins the strips of consecutive halos through degenerate triangles.
HaloVertex* WriteHalo(HaloVertex* out, const Vector3f& p, float s, ColorRGBA32 color)
{
    // The camera looks down negative z, so adding to z lifts the centre towards it: at size 3 it
    // sits about 1 unit in front of the rim.
    const HaloVertex centre = { Vector3f(p.x, p.y, p.z + 0.333F * s), color, 0.5F, 0.5F };
    // The left point stands at both ends, so that nine points close the ring of eight triangles.
    const HaloVertex rim[9] = {
        { Vector3f(p.x - s, p.y, p.z), color, 0.0F, 0.5F },     // L
        { Vector3f(p.x - s, p.y - s, p.z), color, 0.0F, 0.0F }, // BL
        { Vector3f(p.x, p.y - s, p.z), color, 0.5F, 0.0F },     // B
        { Vector3f(p.x + s, p.y - s, p.z), color, 1.0F, 0.0F }, // BR
        { Vector3f(p.x + s, p.y, p.z), color, 1.0F, 0.5F },     // R
        { Vector3f(p.x + s, p.y + s, p.z), color, 1.0F, 1.0F }, // TR
        { Vector3f(p.x, p.y + s, p.z), color, 0.5F, 1.0F },     // T
        { Vector3f(p.x - s, p.y + s, p.z), color, 0.0F, 1.0F }, // TL
        { Vector3f(p.x - s, p.y, p.z), color, 0.0F, 0.5F },     // L again
    };
    *out++ = centre;
    for (const HaloVertex& r : rim)
    {
        *out++ = centre;
        *out++ = r;
    }
    *out++ = centre;
    *out++ = centre;
    return out;
}
} // namespace

ColorRGBA32 ScaleColorBytes(ColorRGBA32 color, int f)
{
    // The shift divides by 256, so f = 128 turns 128 into 64 and f = 255 turns 255 into 254. f has
    // to stay within 0 to 256 for the result to fit a byte.
    auto scale = [f](uint8_t byte) { return uint8_t((int(byte) * f) >> 8); };
    return ColorRGBA32(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
}

uint32_t LayerBit(int layer)
{
    // C++ leaves a shift by a negative count or by 32 and more undefined, so such layers give an
    // empty mask, which no camera matches.
    return layer >= 0 && layer < 32 ? 1u << layer : 0u;
}

HaloManager* GetHaloManagerPtr()
{
    return static_cast<HaloManager*>(GetManagerIfExists(ManagerContext::kHaloManager));
}

HaloManager::HaloManager(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

HaloManager::~HaloManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveRenderable(this);
}

Material* HaloManager::GetHaloMaterial()
{
    return s_HaloMaterial;
}

void HaloManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        // Removing first keeps a single registration when the manager awakes more than once.
        manager->RemoveRenderable(this);
        manager->AddRenderable(this, kHaloQueue);
    }
    // Tried again on each awake until the shader is found; until then RenderRenderable draws
    // nothing.
    if (s_HaloMaterial.Dereference() == nullptr)
        if (Shader* shader = GetBuiltinResource<Shader>("Internal-Halo.shader"))
            s_HaloMaterial = PPtr<Material>(Material::CreateMaterial(*shader, 13));
}

int HaloManager::AddHalo()
{
    HaloEntry entry;
    // Entries stay in ascending handle order, so last plus one is unique among the live ones, and
    // 0 is left to mean no handle. After 3 is deleted from 1, 2, 3, the next halo gets 3 again, so
    // a holder must forget its handle on deletion.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask)
{
    for (HaloEntry& entry : m_Halos)
        if (entry.handle == handle)
        {
            entry.position = position;
            entry.color = color;
            entry.size = size;
            entry.layerMask = layerMask;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const HaloEntry& e) { return e.handle == handle; });
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

void HaloManager::RenderRenderable()
{
    Material* material = s_HaloMaterial;
    if (m_Halos.empty() || material == nullptr)
        return;
    Shader* shader = material->GetShader();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Caps the chunk at 3120 * 21 = 65520 vertices. The cap counts entries before culling, so a
    // hidden halo among the first 3120 still uses up a place.
    const int n = std::min<int>(int(m_Halos.size()), kMaxDrawnHalos);
    void* memory = nullptr;
    if (!vbo.GetChunk(kHaloChannels, uint32_t(n * kVerticesPerHalo), 0, kDrawTriangleStrip, &memory, nullptr) || !memory)
        return;

    const uint32_t cullingMask = camera->GetCullingMask();
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    HaloVertex* out = static_cast<HaloVertex*>(memory);
    int drawn = 0;
    for (int i = 0; i < n; ++i)
    {
        const HaloEntry& entry = m_Halos[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
        const float s = entry.size;
        // Skips halos closer than their own size or behind the camera: with size 5, one at z = -4
        // is dropped and one at z = -6 is kept.
        if (p.z > -s || (entry.layerMask & cullingMask) == 0)
            continue;
        // For a halo 1.5 sizes away the factor is floor(255 * 0.5 + 0.5) = 128, about half. The
        // test above keeps the factor from going negative for a positive size. Alpha fades along
        // with the colour.
        ColorRGBA32 color = entry.color;
        // Fades in from nothing with the camera at the rim to full at twice the size away.
        if (p.z > -2.0F * s)
            color = ScaleColorBytes(color, int(std::floor(255.0F * (-p.z / s - 1.0F) + 0.5F)));
        out = WriteHalo(out, p, s, color);
        ++drawn;
    }
    // The chunk was sized for n halos but only the drawn ones were written. It is released even
    // when that is none, so the early return below leaves no chunk open.
    vbo.ReleaseChunk(uint32_t(drawn * kVerticesPerHalo), 0);
    if (drawn == 0)
        return;

    Matrix4x4f savedView, savedWorld;
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView.GetPtr());
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld.GetPtr());
    // The vertices are already in camera space, so the view must not transform them again.
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, shader, 0))
        vbo.DrawChunk(*channels, uint32_t(drawn * kTrianglesPerHalo));
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

IMPLEMENT_CLASS(HaloManager)
IMPLEMENT_OBJECT_SERIALIZE(HaloManager)

Halo::Halo(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Size(5.0F), m_Handle(0)
{
    m_Color = ColorRGBA32(128, 128, 128, 255);
}

Halo::~Halo() {}

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0F;
}

// Does nothing while the handle is 0, so it can be called on an unregistered halo. Without a game
// object the entry goes to layer 0.
void Halo::UpdateEntry()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr || m_Handle == 0)
        return;
    Transform* transform = QueryTransform();
    GameObject* go = GetGameObjectPtr();
    manager->UpdateHalo(m_Handle, transform ? transform->GetPosition() : Vector3f(0, 0, 0), m_Color, m_Size,
                        go ? LayerBit(int(go->GetLayer())) : 1u);
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr)
        return;
    // The handle has to be stored first, as UpdateEntry returns early without one.
    m_Handle = manager->AddHalo();
    UpdateEntry();
}

void Halo::RemoveFromManager()
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(m_Handle);
    // Makes later UpdateEntry calls do nothing, rather than write to a halo that has since
    // received the same number.
    m_Handle = 0;
}

void Halo::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if ((awakeMode & 1) == 0)
        UpdateEntry();
}

IMPLEMENT_CLASS(Halo)
IMPLEMENT_OBJECT_SERIALIZE(Halo)
IMPLEMENT_CLASS(HaloLayer)
IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)
