#pragma once
// The pool of temporary render textures: handed out, given back, and destroyed
// when nobody asked for them during the last 16 frames.

#include <set>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/MemoryPool.h"

class RenderTexture;

class RenderBufferManager
{
public:
    // Colour-space modes of GetTempBuffer.
    enum { kFollowPlayer = 0, kNeverSRGB = 1, kAlwaysSRGB = 2 };

    RenderBufferManager();
    ~RenderBufferManager() { Cleanup(); }
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // Width or height -1 takes the current camera's; null when that or the cube size is invalid.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cubemap,
        bool contentsDisposable, int colorSpaceMode = kFollowPlayer);
    void ReleaseTempBuffer(RenderTexture* rt);
    // Once per frame.
    void GarbageCollect();
    // Destroys every texture, taken or free.
    void Cleanup();

    size_t GetFreeCount() const { return m_FreeCount; }
    size_t GetTakenCount() const { return m_Taken.size(); }
    int GetFrameCounter() const { return m_Frame; }
    // Where the free-list entries come from.
    const MemoryPool& GetFreeEntryPool() const { return m_FreeEntryPool; }

private:
    // A free-list entry: one pool block. Singly linked, since every walk starts at the oldest.
    struct FreeEntry
    {
        FreeEntry* next;
        int frame;
        PPtr<RenderTexture> texture;
    };
    RenderTexture* Reuse(int width, int height, int depthFormat, int colorFormat, bool cubemap, bool srgb,
        bool contentsDisposable);
    void AppendFree(int frame, RenderTexture* rt);
    // Unlinks entry, which follows previous (null: entry is the oldest), and frees it; returns what followed it.
    FreeEntry* RemoveFree(FreeEntry* previous, FreeEntry* entry);

    MemoryPool m_FreeEntryPool;
    FreeEntry* m_FreeOldest = nullptr;
    FreeEntry* m_FreeNewest = nullptr;
    size_t m_FreeCount = 0;
    std::set<PPtr<RenderTexture>> m_Taken;
    int m_NameCounter = 0;
    int m_Frame = 0;
};

void InitRenderBufferManager();
void CleanupRenderBufferManager();
RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
