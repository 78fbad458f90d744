#pragma once
// Lens flares of lights: one manager keeps an entry per flaring light, fades
// each in and out per camera by whether the light is on screen and not hidden
// behind colliders, and draws the visible ones after the camera's scene as
// textured quads on the line from the light through the screen centre.
// Cameras take part while their game object has an enabled FlareLayer.

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Vector3.h"

class Camera;
class ChannelAssigns;
class Material;
class Texture;

struct FlareElement
{
    int imageIndex = 0;
    // 0 at the light, 1 at the screen centre.
    float position = 0.0F;
    float size = 10.0F;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    bool useLightColor = true;
    bool rotate = false;
    bool zoom = false;
    bool fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(imageIndex, "m_ImageIndex");
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(useLightColor, "m_UseLightColor");
        transfer.Transfer(rotate, "m_Rotate");
        transfer.Transfer(zoom, "m_Zoom");
        transfer.Transfer(fade, "m_Fade");
        transfer.Align();
    }
};

// How a flare looks: its elements, the texture they take their images from and
// how the images are laid out in it.
class Flare : public NamedObject
{
    REGISTER_DERIVED_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Flare)
public:
    enum Layout
    {
        kLayoutLargeRestSmall = 0,
        kLayoutMixedSizes = 1,
        // 2 and above: a grid of (n - 1) x (n - 1) cells.
        kLayoutGrid1x1 = 2
    };

    Flare(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    std::vector<FlareElement>& GetElements() { return m_Elements; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }

    // Half a texel of the texture (0 without one), computed once.
    void GetHalfTexelOffset(float& x, float& y);

private:
    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout = 0;
    bool m_UseFog = true;
    float m_HalfTexelX = -1.0F, m_HalfTexelY = -1.0F;
};

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

// The flare of that instance ID, or null.
Flare* ResolveFlare(int instanceID);

// One element's rectangle in its flare's texture.
struct FlareImageRect
{
    float umin, umax;
    // Texture v runs upward: the lower bound is the smaller value.
    float vlower, vupper;
};
FlareImageRect GetFlareImageRect(int layout, int imageIndex, float halfTexelX, float halfTexelY);

struct FlareEntry
{
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    Vector3f position = Vector3f(0, 0, 0);
    int flareID = 0;
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t ignoreMask = 0xFFFFFFFFu;
    float brightness = 0.0F;
    bool directional = false;
    bool used = true;
};

class FlareManager
{
public:
    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& positionOrDirection, bool directional,
                     float brightness, const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreMask);
    void DeleteFlare(int handle);

    // A camera's brightness list exists while its flare layer is enabled.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);
    // The camera's brightness of each entry; null without a list.
    const std::vector<float>* GetBrightness(const Camera& camera) const;

    // For the render manager's current camera.
    void UpdateBrightness();
    void RenderFlares();

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }

private:
    void RenderFlare(Flare& flare, const Vector3f& p, float brightness, const FlareEntry& entry,
                     const ChannelAssigns& channels);
    // Whether the camera sees the entry's light: on screen and not behind a collider.
    bool IsVisible(const Camera& camera, const FlareEntry& entry) const;

    std::map<int, std::vector<float>> m_Brightness;
    std::vector<FlareEntry> m_Entries;
};

// Creates the flare material and the manager on first use.
FlareManager& GetFlareManager();
FlareManager* GetFlareManagerPtr();
void DeleteFlareManager();

// Lets a camera draw flares.
class FlareLayer : public Behaviour
{
    REGISTER_DERIVED_CLASS(FlareLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE(FlareLayer)
public:
    FlareLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override;
    void RemoveFromManager() override;
};

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
