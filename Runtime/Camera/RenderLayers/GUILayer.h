#pragma once
// The camera component that draws every registered GUI element whose layer
// the camera's culling mask includes, after the camera's scene, by depth.

#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"

class GUILayer : public Behaviour
{
    REGISTER_DERIVED_CLASS(GUILayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE(GUILayer)
public:
    GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Create and free the element registry; hook the layer into the cameras' render.
    static void InitializeClass();
    static void CleanupClass();

    void AddToManager() override {}
    void RemoveFromManager() override {}
    void RenderGUIElements();
};

// The registry: pending adds and removals reach the drawn set at the next layer render.
void QueueGUIElementChange(int instanceID, bool add);
// The drawn set after the pending changes (for tests and tools).
std::vector<int> GetRegisteredGUIElements();
