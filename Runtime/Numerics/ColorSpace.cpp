#include "Runtime/Numerics/ColorSpace.h"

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
