#pragma once
// The textures the engine makes for itself once the graphics device exists: the ones
// shaders name by built-in names (white, black, bump, ...), the light attenuation ramp,
// the falloff spot, and a neutral default texture per dimension.
#include <cstdint>

class Texture2D;

// The pixel's address, its x and y, and the texture's width and height.
typedef void (*BuiltinTextureFill)(uint8_t* pixel, int x, int y, int width, int height);
// The pixel's address, x, y, slice and the three sizes.
typedef void (*BuiltinTextureFill3D)(uint8_t* pixel, int x, int y, int z, int width, int height, int depth);

// Runs once; later calls create nothing.
void GenerateBuiltinTextures();
// A run-time texture (hide flags 13, no anisotropy) filled pixel by pixel and uploaded.
Texture2D* CreateBuiltinTexture(int width, int height, int format, BuiltinTextureFill fill, bool mipMaps);

Texture2D* GetWhiteTexture();
// The 64x64 falloff spot.
Texture2D* GetBuiltinTextureB();
// The device texture of the 4x4 transparent black texture.
int GetBuiltinTextureC();
Texture2D* GetBuiltinAttenuationTexture();
// The default texture per dimension goes into the shader library's table
// (GetDefaultTextureForDimension); dimension 1, and 3D and cube maps a device lacks, keep 0.
