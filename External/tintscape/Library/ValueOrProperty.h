#pragma once
// Render-state values written either as literals or as property references
// ([_Color]); references are resolved against a property sheet when applied.
// Plain records (no constructors), so that parser values can hold them.

#include "Runtime/Numerics/Vector4.h"

namespace Tintscape
{
class PropertySheet;

struct FloatOrProperty
{
    float value;
    int property; // property name ID, -1 for a literal

    static FloatOrProperty Literal(float v) { FloatOrProperty f; f.value = v; f.property = -1; return f; }
    static FloatOrProperty Property(int id) { FloatOrProperty f; f.value = 0; f.property = id; return f; }
    bool IsLiteral() const { return property == -1; }
    // The literal, or the property's value resolved through the sheet.
    float Get(const PropertySheet* sheet) const;
};

struct VectorOrProperty
{
    FloatOrProperty components[4];
    int vectorProperty; // whole-vector property name ID, -1 when none

    static VectorOrProperty Literal(float x, float y, float z, float w)
    {
        VectorOrProperty v;
        v.components[0] = FloatOrProperty::Literal(x);
        v.components[1] = FloatOrProperty::Literal(y);
        v.components[2] = FloatOrProperty::Literal(z);
        v.components[3] = FloatOrProperty::Literal(w);
        v.vectorProperty = -1;
        return v;
    }
    static VectorOrProperty Property(int id)
    {
        VectorOrProperty v = Literal(0, 0, 0, 0);
        v.vectorProperty = id;
        return v;
    }
    Vector4f Get(const PropertySheet* sheet) const;
};
} // namespace Tintscape
