#pragma once
// Physic materials are not among the player's classes: references to them never resolve,
// so colliders use the scene's default material (index 0).

#include "External/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/NamedObject.h"

enum
{
    ClassID_PhysicMaterial = 134
};

class PhysicMaterial : public NamedObject
{
public:
    static const char* GetClassStringStatic() { return "PhysicMaterial"; }
    static int GetClassIDStatic() { return ClassID_PhysicMaterial; }
    int GetClassIDVirtual() const override { return ClassID_PhysicMaterial; }

    PhysicMaterial(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetMaterialIndex() const { return m_MaterialIndex; }
    pk::Material* GetKitMaterial() const { return m_Material; }

private:
    int m_MaterialIndex = 0;
    pk::Material* m_Material = nullptr;
};
