#pragma once
// Ready-to-draw game objects of simple shapes from the built-in resources.
class GameObject;

enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4
};

// A named game object with a mesh filter showing the type's built-in mesh, a
// fitting collider (when the player registers its class) and a mesh renderer
// with the built-in diffuse material; null for a type outside 0 to 4.
GameObject* CreatePrimitive(int type);
