#pragma once
// Byte sizes of texture formats: per pixel, per row, per image level and per mip chain.

#include <cstddef>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Bytes of one pixel; 0 for block, tiled and reserved formats.
int GetBytesFromTextureFormat(int format);
int GetRowBytesFromWidthAndFormat(int width, int format);
bool IsValidTextureFormat(int format);
// Formats the blitter can read and write (1-8 and 37).
bool IsValidForConversion(int format);

// Sizes are 64-bit so that callers can refuse what does not fit before they allocate.
size_t CalculateImageSize(int width, int height, int format);
size_t CalculateMipMapOffset(int width, int height, int format, int level);
size_t CalculateImageSizeWithMips(int width, int height, int format);
int CalculateMipMapCount3D(int width, int height, int depth);

float LinearToGammaSpace(float value);
