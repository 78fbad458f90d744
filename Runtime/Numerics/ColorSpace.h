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

class ColorRGBAf;

// x / 12.92 up to 0.04045, else ((x + 0.055) / 1.055) ^ 2.4.
float GammaToLinearSpace(float value);
// r, g and b in linear space when the active colour space is linear; alpha as it is.
ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& color);
