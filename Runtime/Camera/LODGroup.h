/*
 * Holds the authored levels of a group together with its runtime registration. The levels, size,
 * reference point and enabled flag are serialized, while the manager index and the list of claimed
 * renderers are rebuilt on registration. The setters only store their value, so a caller follows
 * them with UpdateRegistration to bring the manager and the renderers up to date.
 */
#pragma once
// A component that groups renderers into up to eight levels of detail; the
// global LOD group manager keeps one record per enabled group.

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Numerics/Vector3.h"

class Renderer;

struct LODRenderer
{
    // Held as Object but serialized under the type name of a renderer reference, so the type is
    // checked when it is resolved.
    PPtr<Object> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(renderer, "renderer", "PPtr<Renderer>");
    }
};

struct LOD
{
    // The fraction of the screen height at which this level ends. A height of 0 gives it an
    // infinite distance, so it never ends.
    float screenRelativeHeight = 0.0F;
    std::vector<LODRenderer> renderers;

    LOD() {}
    explicit LOD(float height) : screenRelativeHeight(height) {}

    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

class LODGroup : public Component
{
public:
    REGISTER_DERIVED_CLASS(LODGroup, Component)
    DECLARE_OBJECT_SERIALIZE(LODGroup)

    LODGroup(MemLabelId label, ObjectCreationMode mode);
    ~LODGroup() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetAfterAttach() override;
    void Deactivate(DeactivateOperation operation) override;

    std::vector<LOD>& GetLODs() { return m_LODs; }
    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    // The claims on the old levels' renderers stay in m_CachedRenderers until the next Cleanup.
    void SetLODs(const std::vector<LOD>& lods) { m_LODs = lods; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point) { m_LocalReferencePoint = point; }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float height) { m_ScreenRelativeTransitionHeight = height; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    int GetLODGroupIndex() const { return m_LODGroup; }
    void SetLODGroupIndex(int index);
    // The mask of the levels that list the renderer, and this group's index.
    void GetLODMask(const Renderer& renderer, int& outGroupIndex, uint32_t& outMask) const;
    // Needed before a claimed renderer is destroyed, since Cleanup follows the raw pointers in the
    // cache.
    void RemoveRenderer(Renderer& renderer);
    const std::vector<Renderer*>& GetAttachedRenderers() const { return m_CachedRenderers; }

    float GetWorldSpaceScale() const;
    float GetWorldSpaceSize() const { return m_Size * GetWorldSpaceScale(); }
    Vector3f GetWorldReferencePoint() const;
    LODGroupDescription GetDescription() const;

    // Drops the current registration in either case and creates a new one only when active is
    // true.
    void UpdateRegistration(bool active);
    void TransformChanged(int changeMask);

private:
    void Create();
    void Cleanup();
    void RegisterCachedRenderers();

    Vector3f m_LocalReferencePoint;
    float m_Size;
    std::vector<LOD> m_LODs;
    // -1 while unregistered, 0 while registered but disabled, otherwise the index of the manager's
    // record, which can change when another group is removed.
    int m_LODGroup;
    bool m_Enabled;
    float m_ScreenRelativeTransitionHeight;
    // Renderers whose group pointer was set to this group; not owned.
    std::vector<Renderer*> m_CachedRenderers;
};

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
}
