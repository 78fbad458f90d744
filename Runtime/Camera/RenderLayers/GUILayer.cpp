/*
 * Keeps the set of active GUI elements and draws them for a camera in depth order. Elements queue
 * their arrival or departure by instance ID, and the queue is merged into the set when a layer
 * renders or the set is asked for. RenderGUIElements then resolves the IDs, sorts the elements and
 * draws those that the camera's mask admits. Cameras reach the layer through a function pointer
 * that InitializeClass installs and CleanupClass takes away.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Tree nodes of the registry come one at a time from the GUI pool, anything else from the general allocator.
template<class T>
struct GUIPoolAllocator
{
    typedef T value_type;
    GUIPoolAllocator() = default;
    // The set is declared with an allocator for int but allocates tree nodes, so it converts the
    // allocator to the node type through this constructor.
    template<class U>
    GUIPoolAllocator(const GUIPoolAllocator<U>&) {}
    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= (size_t)GetGUIMemoryPool().GetElementSize())
            if (void* element = GetGUIMemoryPool().Allocate(sizeof(T)))
                return static_cast<T*>(element);
        return static_cast<T*>(AllocateAlignedWithLabel(n * sizeof(T), 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1 && sizeof(T) <= (size_t)GetGUIMemoryPool().GetElementSize())
            GetGUIMemoryPool().Deallocate(p);
        else
            ReleaseWithLabel(p, kMemDefault);
    }
    // The allocator has no state of its own, so all instances are interchangeable and containers
    // may swap or move nodes between them.
    template<class U>
    bool operator==(const GUIPoolAllocator<U>&) const { return true; }
    template<class U>
    bool operator!=(const GUIPoolAllocator<U>&) const { return false; }
};

struct PendingChange
{
    bool add;
    int instanceID;
};

struct GUIElementRegistry
{
    std::set<int, std::less<int>, GUIPoolAllocator<int>> elements;
    std::vector<PendingChange> pending;

    // Changes are applied in the order they were queued, so the last one for an ID wins: add then
    // remove leaves it out, remove then add keeps it in. Repeated adds and removals of absent IDs
    // have no effect.
    void ApplyPending()
    {
        for (const PendingChange& change : pending)
        {
            if (change.add)
                elements.insert(change.instanceID);
            else
                elements.erase(change.instanceID);
        }
        pending.clear();
    }
};

GUIElementRegistry* s_Registry = nullptr;

GUIElementRegistry& Registry()
{
    // Elements may queue before the class hook ran (tests, tools).
    if (s_Registry == nullptr)
        s_Registry = new GUIElementRegistry();
    return *s_Registry;
}

// A smaller local z is drawn first, so a larger one ends up on top. Both elements must have a
// transform, which RenderGUIElements checks before sorting.
bool CompareGUIElementDepth(GUIElement* a, GUIElement* b)
{
    return a->QueryComponent<Transform>()->GetLocalPosition().z < b->QueryComponent<Transform>()->GetLocalPosition().z;
}

void RenderLayerOfCamera(Component& layer)
{
    // The cast is unchecked, so the camera must pass a GUILayer.
    static_cast<GUILayer&>(layer).RenderGUIElements();
}
} // namespace

// On a 64-bit host a tree node of the registry needs 40 bytes; the pool's elements are made that large.
MemoryPool& GetGUIMemoryPool()
{
    static const int kElementSize = sizeof(void*) == 4 ? 20 : 40;
    static MemoryPool* pool = new MemoryPool(true, "mempoolalloc", kElementSize, 0x8000);
    return *pool;
}

template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void GUIElement::AddToManager()
{
    // Only the ID is queued, so the registry never holds a pointer to an element that may be
    // destroyed.
    QueueGUIElementChange(GetInstanceID(), true);
}

void GUIElement::RemoveFromManager()
{
    QueueGUIElementChange(GetInstanceID(), false);
}

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void GUILayer::InitializeClass()
{
    Registry();
    Camera::SetGUILayerRenderer(&RenderLayerOfCamera);
}

void GUILayer::CleanupClass()
{
    // The cameras are unhooked before the registry goes, so that no render can reach it in
    // between.
    Camera::SetGUILayerRenderer(nullptr);
    delete s_Registry;
    s_Registry = nullptr;
}

void QueueGUIElementChange(int instanceID, bool add)
{
    Registry().pending.push_back({add, instanceID});
}

std::vector<int> GetRegisteredGUIElements()
{
    // Reading the set also merges the queue, and the IDs come back in ascending order.
    Registry().ApplyPending();
    return std::vector<int>(Registry().elements.begin(), Registry().elements.end());
}

void GUILayer::RenderGUIElements()
{
    GUIElementRegistry& registry = Registry();
    registry.ApplyPending();
    if (registry.elements.empty())
        return;
    // Drawing works from this local list, so a change queued by an element's Render waits for the
    // next merge and can't disturb the loop.
    std::vector<GUIElement*> elements;
    for (int id : registry.elements)
        // An element that no longer resolves is skipped; its removal is normally queued first.
        if (GUIElement* element = ObjectCast<GUIElement>(PPtr<Object>::FromInstanceID(id).Dereference()))
            if (element->GetGameObjectPtr() && element->QueryComponent<Transform>())
                elements.push_back(element);
    // The sort isn't stable, so elements with equal z have no guaranteed order.
    std::sort(elements.begin(), elements.end(), CompareGUIElementDepth);
    Camera* camera = QueryComponent<Camera>();
    if (camera == nullptr)
        return;
    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetScreenViewportRect();
    for (GUIElement* element : elements)
    {
        const unsigned layer = element->GetGameObjectPtr()->GetLayer();
        // Shifting by 32 or more is undefined, hence the range test first. Layer 5 tests mask bit
        // 0x20.
        if (layer < 32 && (mask & (1u << layer)))
            element->Render(cameraRect);
    }
}

IMPLEMENT_CLASS(GUIElement)
IMPLEMENT_OBJECT_SERIALIZE(GUIElement)
IMPLEMENT_CLASS(GUILayer)
IMPLEMENT_OBJECT_SERIALIZE(GUILayer)
