/*
 * Axis-aligned rectangle kept as a minimum corner plus a size, with the maximum edges computed on
 * demand.
 */
#pragma once

#include "Runtime/Numerics/Vector2.h"

// Rectangle as position and size; a default rectangle is all zeros.
template<class T>
class RectT
{
public:
    T x, y, width, height;

    RectT() : x(0), y(0), width(0), height(0) {}
    RectT(T inX, T inY, T inWidth, T inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }

    // Derived, so moving x moves this edge too: x = 2 and width = 3 give 5, and Contains accepts
    // px = 2 but not px = 5.
    T GetXMax() const { return x + width; }
    T GetYMax() const { return y + height; }
    // Negative sizes count as empty as well, which agrees with Contains: it accepts no point in
    // such a rectangle.
    bool IsEmpty() const { return width <= 0 || height <= 0; }

    // Inclusive at the minimum, exclusive at the maximum.
    bool Contains(T px, T py) const { return px >= x && px < x + width && py >= y && py < y + height; }

    // Exact comparison without tolerance; a NaN field makes a rectangle unequal even to itself.
    bool operator==(const RectT& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const RectT& r) const { return !(*this == r); }
};

typedef RectT<float> Rectf;
