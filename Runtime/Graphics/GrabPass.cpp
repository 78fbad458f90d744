/*
 * Copies what has been drawn so far into temporary render textures and publishes them as global
 * shader properties. Apply picks or takes a texture, grabs the pixels if it is newly taken, then
 * sets the property with a matrix that projects eye positions onto the grab. Textures stay in the
 * file-level pointers until ReleaseGrabTexture returns them to the pool, which must happen between
 * cameras or named grabs would carry over.
 */
#include "Runtime/Graphics/GrabPass.h"

#include <cmath>
#include <utility>
#include <vector>

#include "External/tintscape/Library/Pass.h"
#include "External/tintscape/Library/PropertySheet.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace Tintscape
{
namespace
{
RenderTexture* g_DefaultGrab = nullptr;
// Property name IDs with their textures; an entry means that this name has already been grabbed
// since the last release.
std::vector<std::pair<int, RenderTexture*>> g_NamedGrabs;

RenderTexture* TakeTemporary(int width, int height, const GrabPassCamera& camera)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    return pool->GetTempBuffer(width, height, kDepthFormat24, camera.hdr ? kRTFormatDefaultHDR : kRTFormatDefault,
        false, false, RenderBufferManager::kFollowPlayer);
}

void ReleaseTemporary(RenderTexture* rt)
{
    // The pool may already be gone, in which case there is nothing to return the texture to.
    if (rt != nullptr && GetRenderBufferManagerPtr() != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(rt);
}

// Clip space to texture space, flipped when the target is stored upside down.
Matrix4x4f ClipToTexture(const GfxDevice& device)
{
    // Texture y is s * y + 0.5 * w. At the top of clip space, y = w = 1, that gives 1 with s = 0.5
    // and 0 with s = -0.5.
    const float s = device.GetInvertProjectionMatrix() || device.GetSkipTargetFlip() ? 0.5F : -0.5F;
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.5F;
    m.Get(0, 3) = 0.5F;
    m.Get(1, 1) = s;
    m.Get(1, 3) = 0.5F;
    m.Get(2, 2) = 0.5F;
    m.Get(2, 3) = 0.5F;
    return m;
}
} // namespace

void GrabPass::Apply(const Pass& pass)
{
    GrabPassCamera camera;
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !GetRenderTextureHost().GetGrabPassCamera(camera))
        return;
    // The viewport size is the fallback; an active render texture replaces it with its own size.
    int width = (int)std::lround(camera.viewportWidth);
    int height = (int)std::lround(camera.viewportHeight);
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }

    RenderTexture* texture = nullptr;
    bool taken = false;
    if (pass.grabTextureName == -1)
    {
        // Returning the old texture before asking for a new one lets the pool hand out the same
        // buffer again.
        ReleaseTemporary(g_DefaultGrab);
        g_DefaultGrab = texture = TakeTemporary(width, height, camera);
        taken = true;
    }
    else
    {
        for (const auto& [name, named] : g_NamedGrabs)
            if (name == pass.grabTextureName)
                texture = named;
        // A name found in the list keeps its earlier pixels, and only the property setup below is
        // repeated. A failed request is not stored, so a later pass can try again.
        if (texture == nullptr)
        {
            texture = TakeTemporary(width, height, camera);
            if (texture != nullptr)
                g_NamedGrabs.emplace_back(pass.grabTextureName, texture);
            taken = true;
        }
    }
    if (texture == nullptr)
        return;
    if (taken)
    {
        const int* r = camera.targetRect;
        texture->GrabPixels(r[0], r[1], r[2], r[3]);
        RenderTexture::CorrectVerticalTexelSize(texture, false);
    }
    texture->SetFilterMode(1);
    const int name = pass.grabTextureName != -1 ? pass.grabTextureName : GetPropertyNameID(kDefaultTextureName);
    TexEnv* env = RenderTexture::SetGlobalProperty(texture, name);
    if (env == nullptr)
        return;
    // With eye-linear coordinates, an eye position goes through the projection and then into
    // texture space, landing on the place it covered on screen.
    env->SetMatrix(ClipToTexture(*device) * camera.projection);
    env->SetTexGen(kTexGenEyeLinear);
}

void GrabPass::ReleaseGrabTexture()
{
    ReleaseTemporary(g_DefaultGrab);
    g_DefaultGrab = nullptr;
    for (const auto& named : g_NamedGrabs)
        ReleaseTemporary(named.second);
    g_NamedGrabs.clear();
}

void GrabPass::Cleanup()
{
    g_DefaultGrab = nullptr;
    g_NamedGrabs.clear();
}

RenderTexture* GrabPass::GetDefaultTexture() { return g_DefaultGrab; }
size_t GrabPass::GetNamedCount() { return g_NamedGrabs.size(); }
} // namespace Tintscape
