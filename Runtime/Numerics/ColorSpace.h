#pragma once

// The process-wide colour space of texture uploads, render textures and the
// render loop. Readers test for kLinearColorSpace.
enum ColorSpace
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

void SetActiveColorSpace(int colorSpace);
int GetActiveColorSpace();
