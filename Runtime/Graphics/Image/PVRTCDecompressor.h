#pragma once
// Software decoding of PVRTC data (formats 30-33) into RGBA bytes, for devices that cannot
// sample it and for reading its pixels.

#include <cstdint>

// Decodes one level: width and height are powers of two; destination holds width x height
// pixels of red, green, blue, alpha, starting with the row of the first block row. The source
// must hold CalculateImageSize(width, height, format) bytes. False for any non-PVRTC format.
bool DecompressPVRTC(int format, int width, int height, const uint8_t* source, uint8_t* destination);
