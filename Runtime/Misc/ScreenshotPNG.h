#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes RGBA pixels whose rows run from the bottom up (as OpenGL ES reads
// them) as a 24-bit RGB PNG file, top row first, so it looks as on screen. Prints nothing: a
// failure returns false with the system's reason in `why` (such as "No space left on device").
bool SaveRGBAAsPNG(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp,
	std::string* why = nullptr);

// Reads a PNG file into RGBA pixels, top row first.
bool LoadPNGAsRGBA(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
