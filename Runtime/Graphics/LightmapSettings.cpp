#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include <algorithm>

IMPLEMENT_CLASS(LightmapSettings)
IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

namespace
{
int TextureIDOf(const PPtr<Texture2D>& reference)
{
    if (reference.IsNull())
        return 0;
    Texture2D* texture = reference;
    return texture ? texture->GetTextureID() : 0;
}
}

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
{
}

void LightmapSettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // The third texture of a slot never comes from a file.
    for (LightmapData& slot : m_Lightmaps)
        slot.m_ThirdLightmap = PPtr<Texture2D>();
    RebuildTextureIDs();
}

Object* LightmapSettings::GetLightProbes() const
{
    // The probe class is not built here, so any class is taken; a probe object not yet read is loaded.
    return DereferencePPtr(m_LightProbes.GetInstanceID(), ClassID(Object));
}

void LightmapSettings::RebuildTextureIDs()
{
    const int count = (int)m_Lightmaps.size();
    m_TextureIDs.reset(count > 0 ? new int[(size_t)count * 3]() : nullptr);
    m_TextureIDCount = count;
    for (int i = 0; i < count; ++i)
    {
        m_TextureIDs[3 * i] = TextureIDOf(m_Lightmaps[i].m_Lightmap);
        m_TextureIDs[3 * i + 1] = TextureIDOf(m_Lightmaps[i].m_IndirectLightmap);
        m_TextureIDs[3 * i + 2] = TextureIDOf(m_Lightmaps[i].m_ThirdLightmap);
    }
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& added)
{
    const int existing = (int)m_Lightmaps.size();
    const int requested = (int)added.size();
    int copied = requested;
    if (existing + requested > kMaxLightmaps)
    {
        copied = std::max(kMaxLightmaps - existing, 0);
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only %i "
                           "lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
            requested, kMaxLightmaps, kMaxLightmaps - existing));
    }
    // The slots past the limit stay empty, so that the renderers' indexes
    // into the added range still fall inside the list.
    m_Lightmaps.resize((size_t)existing + requested);
    std::copy(added.begin(), added.begin() + copied, m_Lightmaps.begin() + existing);
    RebuildTextureIDs();
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return static_cast<LightmapSettings*>(GetManagerIfExists(ManagerContext::kLightmapSettings));
}

LightmapSettings& GetLightmapSettings()
{
    return *static_cast<LightmapSettings*>(GetManagerByIndex(ManagerContext::kLightmapSettings));
}
