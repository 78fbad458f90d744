#pragma once
// Flat screen-space elements (texts and textures) that a camera with a GUI
// layer draws over its scene, placed by their transform in viewport units.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Numerics/Rect.h"

class MemoryPool;

class GUIElement : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GUIElement, Behaviour)
    DECLARE_OBJECT_SERIALIZE(GUIElement)
public:
    GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // The behaviour class's start-up covers this class.
    static void InitializeClass() = delete;

    // Queue the element's entry into, or exit from, the elements that layers draw.
    void AddToManager() override;
    void RemoveFromManager() override;
    virtual void Render(const Rectf& cameraRect) = 0;
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
};

// The pool of small fixed-size elements that the GUI's lists share.
MemoryPool& GetGUIMemoryPool();
