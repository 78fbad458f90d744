#pragma once
// The scene's baked lightmaps and its light-probe data. Renderers refer to a
// lightmap by its index in the list; beside the list the manager keeps a flat
// table of the device texture IDs of every slot, so drawing code binds them
// without dereferencing objects. Additive loads append their lightmaps.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include <memory>
#include <vector>

class Texture2D;

// Names the type of the scene's light-probe reference; the probe class is not
// built in this player, so the reference never resolves.
struct LightProbesType
{
    static const char* GetClassStringStatic() { return "LightProbes"; }
};

struct LightmapData
{
    DECLARE_SERIALIZE(LightmapData)
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
    // Arrives only through AppendLightmaps; never read from a file.
    PPtr<Texture2D> m_ThirdLightmap;
};

template<class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Lightmap);
    TRANSFER(m_IndirectLightmap);
}

class LightmapSettings : public LevelGameManager
{
public:
    REGISTER_DERIVED_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(LightmapSettings)

    // Appending stops at this many slots.
    static const int kMaxLightmaps = 254;

    LightmapSettings(MemLabelId label, ObjectCreationMode mode);

    void AwakeFromLoad(int awakeMode) override;
    void Reset() override {}

    // Null when the reference is 0 or resolves to nothing.
    Object* GetLightProbes() const;
    void AppendLightmaps(const std::vector<LightmapData>& added);
    void RebuildTextureIDs();

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps) { m_Lightmaps = lightmaps; RebuildTextureIDs(); }
    // Three texture IDs per slot (lightmap, indirect, third), 0 where none.
    const int* GetLightmapTextureIDs() const { return m_TextureIDs.get(); }
    int GetLightmapTextureIDCount() const { return m_TextureIDCount; }

    int GetLightmapsMode() const { return m_LightmapsMode; }
    int GetBakedColorSpace() const { return m_BakedColorSpace; }
    bool GetUseDualLightmapsInForward() const { return m_UseDualLightmapsInForward; }
    PPtr<LightProbesType>& GetLightProbesReference() { return m_LightProbes; }

private:
    std::unique_ptr<int[]> m_TextureIDs;
    int m_TextureIDCount = 0;
    PPtr<LightProbesType> m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode = 1;
    int m_BakedColorSpace = 0;
    bool m_UseDualLightmapsInForward = false;
};

// The manager of the current scene (level manager slot 21); null without one.
LightmapSettings* GetLightmapSettingsPtr();
LightmapSettings& GetLightmapSettings();

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_LightProbes);
    TRANSFER(m_Lightmaps);
    TRANSFER(m_LightmapsMode);
    TRANSFER(m_BakedColorSpace);
    TRANSFER(m_UseDualLightmapsInForward);
    transfer.Align();
}
