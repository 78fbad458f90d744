#pragma once

#include "Runtime/Numerics/Vector3.h"

// A plane as normal and distance: a point p is in front when
// Dot(normal, p) + distance >= 0.
struct Plane
{
    Vector3f normal;
    float distance = 0.0F;

    Plane() {}
    Plane(const Vector3f& n, float d) : normal(n), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
