#pragma once
// A camera's post-processing chain: components with a callback that reads a
// source render texture and writes a destination. Opaque filters run between
// the opaque and the transparent part of the scene, normal ones at the end;
// the camera draws into screen-sized temporaries from the pool, the filters
// ping-pong between them and the last one writes the camera's real target.

#include <vector>

class Material;
class RenderTexture;
class Texture;
class Object;

typedef void (*ImageFilterCallback)(Object* component, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    Object* component = nullptr;
    ImageFilterCallback callback = nullptr;
    bool transformsToLDR = false;
    bool opaque = false;
};

class ImageFilters
{
public:
    ImageFilters() = default;
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Kept in the order of the components on their game object.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(Object* component, ImageFilterCallback callback);

    const std::vector<ImageFilter>& GetOpaqueFilters() const { return m_Opaque; }
    const std::vector<ImageFilter>& GetNormalFilters() const { return m_Normal; }
    RenderTexture* GetFirstTexture() const { return m_FirstTexture; }
    RenderTexture* GetSecondTexture() const { return m_SecondTexture; }
    RenderTexture* GetLastTarget() const { return m_LastTarget; }
    RenderTexture* GetTargetTexture(bool needTexture, bool direct) const;

    // Takes the temporaries the camera draws into.
    void Prepare(bool needTexture, bool hdr);
    // Runs the opaque list (afterOpaque) or the normal list into the target;
    // the final run gives every temporary back.
    void DoRender(RenderTexture* target, bool needTexture, bool afterOpaque, bool direct, bool hdr);

    static RenderTexture* GetTemporaryTexture(bool depth, bool hdr, bool linear);
    RenderTexture* SwapToLDRTexture(RenderTexture* texture, bool linear);
    void ReleaseTexture(RenderTexture*& texture);
    // Gives back the first and second textures when a render ends early.
    void ReleaseTextures();

    static void BlitCopy(RenderTexture* source, RenderTexture* destination);
    // Pass -1 draws every pass of the material.
    static void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool activate);
    static void DrawQuad(bool flip, float u, float v);
    static void SetBlitTarget(RenderTexture* destination);
    // True while a filter's callback runs.
    static bool IsInsideCallback();
    // The full-screen copy's material; null without its built-in shader.
    static Material* GetBlitCopyMaterial();

private:
    std::vector<ImageFilter> m_Opaque;
    std::vector<ImageFilter> m_Normal;
    RenderTexture* m_FirstTexture = nullptr;
    RenderTexture* m_SecondTexture = nullptr;
    RenderTexture* m_LastTarget = nullptr;
};

// Whether image filters can run on this device; the first refusal is logged.
bool ImageFiltersAvailable(bool logWhenNot);
