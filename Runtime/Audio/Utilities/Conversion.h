#pragma once
// Sample conversions between a clip's PCM format and floats.

#include <cstddef>

// Answers false (and converts nothing) for a format it does not know.
bool ConvertToFloat(const void* samples, int format, float* out, size_t count);
// Values are clamped to [-1, 1] so they always fit the sample's width.
bool ConvertFromFloat(const float* in, int format, void* samples, size_t count);
