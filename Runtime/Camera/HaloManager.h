#pragma once
// Glowing camera-facing discs at lights and Halo components: one level
// manager keeps every halo of the level and draws them all in one dynamic
// buffer chunk per camera, in camera space, at render queue 3000.

#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Numerics/Color.h"
#include "Runtime/Numerics/Vector3.h"

class Material;

struct HaloEntry
{
    Vector3f position = Vector3f(0, 0, 0);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0F;
    int handle = 0;
    uint32_t layerMask = 1;
};

class HaloManager : public LevelGameManager, public Renderable
{
    REGISTER_DERIVED_CLASS(HaloManager, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(HaloManager)
public:
    // Entries past this many are not drawn.
    static constexpr int kMaxDrawnHalos = 3120;

    HaloManager(MemLabelId label, ObjectCreationMode mode);
    ~HaloManager() override;

    void AwakeFromLoad(int awakeMode) override;
    void RenderRenderable() override;

    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask);
    void DeleteHalo(int handle);
    const std::vector<HaloEntry>& GetHalos() const { return m_Halos; }

    // The material halos draw with; null while the built-in halo shader was not found.
    static Material* GetHaloMaterial();

private:
    std::vector<HaloEntry> m_Halos;
};

template<class TransferFunction>
void HaloManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

HaloManager* GetHaloManagerPtr();

// Each of the four bytes times f / 256.
ColorRGBA32 ScaleColorBytes(ColorRGBA32 color, int f);
// 1 << layer, 0 for layers of 32 or more.
uint32_t LayerBit(int layer);

// A halo at its game object's position.
class Halo : public Behaviour
{
    REGISTER_DERIVED_CLASS(Halo, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Halo)
public:
    Halo(MemLabelId label, ObjectCreationMode mode);
    ~Halo() override;

    void Reset() override;
    void AwakeFromLoad(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    int GetHandle() const { return m_Handle; }

private:
    void UpdateEntry();

    PackedColorRGBA m_Color;
    float m_Size;
    int m_Handle;
};

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_Size, "m_Size", 2048);
}

// Carries neither data nor behaviour.
class HaloLayer : public Behaviour
{
    REGISTER_DERIVED_CLASS(HaloLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE(HaloLayer)
public:
    HaloLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

template<class TransferFunction>
void HaloLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
