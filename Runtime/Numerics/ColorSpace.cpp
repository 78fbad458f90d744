/*
 * Keeps one process-wide colour space setting and uses it to decide whether colours are converted
 * from gamma to linear; until it is set to linear, colours pass through unchanged.
 */
#include "Runtime/Numerics/ColorSpace.h"

#include <cmath>

#include "Runtime/Numerics/Color.h"

namespace
{
int gActiveColorSpace = kUninitializedColorSpace;
}

void SetActiveColorSpace(int colorSpace)
{
    gActiveColorSpace = colorSpace;
}

int GetActiveColorSpace()
{
    return gActiveColorSpace;
}

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045F)
        return value / 12.92F;
    return std::pow((value + 0.055F) / 1.055F, 2.4F);
}

ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& color)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return color;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}
