#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes RGBA pixels whose rows run from the bottom up (as OpenGL ES reads
// them) as a 24-bit RGB PNG file, top row first, so it looks as on screen.
bool SaveRGBAAsPNG(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp);

// Reads a PNG file into RGBA pixels, top row first.
bool LoadPNGAsRGBA(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
