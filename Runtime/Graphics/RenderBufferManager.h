#pragma once
// The pool of temporary render textures: handed out, given back, and destroyed
// when nobody asked for them during the last 16 frames.

#include <list>
#include <set>

#include "Runtime/BaseClasses/PPtr.h"

class RenderTexture;

class RenderBufferManager
{
public:
    // Colour-space modes of GetTempBuffer.
    enum { kFollowPlayer = 0, kNeverSRGB = 1, kAlwaysSRGB = 2 };

    ~RenderBufferManager() { Cleanup(); }

    // Width or height -1 takes the current camera's; null when that or the cube size is invalid.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cubemap,
        bool contentsDisposable, int colorSpaceMode = kFollowPlayer);
    void ReleaseTempBuffer(RenderTexture* rt);
    // Once per frame.
    void GarbageCollect();
    // Destroys every texture, taken or free.
    void Cleanup();

    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }
    int GetFrameCounter() const { return m_Frame; }

private:
    struct FreeEntry
    {
        int frame;
        PPtr<RenderTexture> texture;
    };
    RenderTexture* Reuse(int width, int height, int depthFormat, int colorFormat, bool cubemap, bool srgb,
        bool contentsDisposable);

    std::list<FreeEntry> m_Free;
    std::set<PPtr<RenderTexture>> m_Taken;
    int m_NameCounter = 0;
    int m_Frame = 0;
};

void InitRenderBufferManager();
void CleanupRenderBufferManager();
RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
