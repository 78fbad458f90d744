// What animation curves and renderer culling need of renderers and their materials.
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Holds no data and forwards to the component it is handed. The casts to Renderer are unchecked,
// so a caller must pass components that really are renderers.
class RendererAnimationServices : public AnimationRendererServices
{
public:
    int PropertyNameToID(const char* name) override { return GetPropertyNameID(name); }
    int GetMaterialCount(Component& renderer) override { return static_cast<Renderer&>(renderer).GetMaterialCount(); }
    void SetMaterialProperty(Component& component, int materialIndex, int kind, int propertyID, int channel,
                             float value) override
    {
        Renderer& renderer = static_cast<Renderer&>(component);
        // A value for a material slot the renderer does not have is dropped before a material is
        // asked for. With two materials, indices 0 and 1 pass while -1 and 2 do not.
        if (materialIndex < 0 || materialIndex >= renderer.GetMaterialCount())
            return;
        Material* material = renderer.GetAndAssignInstantiatedMaterial(materialIndex, false);
        if (!material)
            return;
        // The channel matters just to the colour and scale-offset kinds, and a kind outside these
        // four changes nothing.
        switch (kind)
        {
        case kBindMaterialFloat: material->SetFloat(propertyID, value); break;
        case kBindMaterialColor: material->SetColorIndexed(propertyID, channel, value); break;
        case kBindMaterialTexEnv: material->SetTexEnvValue(propertyID, value); break;
        case kBindMaterialScaleOffset: material->SetTextureScaleOffsetIndexed(propertyID, channel, value); break;
        default: break;
        }
    }
    bool IsVisibleInScene(Component& renderer) override
    {
        return static_cast<Renderer&>(renderer).IsVisibleInScene();
    }
    Animation* GetCullingAnimation(Component& renderer) override
    {
        return static_cast<Renderer&>(renderer).GetCullingAnimation();
    }
    void SetCullingAnimation(Component& renderer, Animation* animation) override
    {
        static_cast<Renderer&>(renderer).SetCullingAnimation(animation);
    }
};

// Static storage keeps the object in place while its address is installed.
RendererAnimationServices gServices;
} // namespace

void InstallRendererAnimationServices(bool install)
{
    // Passing false hands over null, which takes the services away again.
    SetAnimationRendererServices(install ? &gServices : nullptr);
}
