/*
 * Answers how many bytes a texture format needs, from one pixel up to a full mip chain. Image
 * sizes rest on the per-pixel table or on block and tile dimensions, and the mip functions add up
 * image sizes level by level. Unknown formats yield zero rather than an error, so callers have to
 * treat zero as unusable. A colour curve for single values sits alongside.
 */
#include "Runtime/Graphics/Image/TextureFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
struct TileInfo { int width, height, bitsPerPixel; };

// Indexed by format minus 13, so the order must follow the format numbers.
const TileInfo kTiles[8] = {
    {8, 8, 4}, {8, 4, 8}, {8, 4, 8}, {4, 4, 16}, {4, 4, 16}, {4, 4, 16}, {4, 4, 32}, {8, 8, 4},
};

bool IsTiledFormat(int format) { return format >= 13 && format <= 20; }

size_t RoundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }
}

int GetBytesFromTextureFormat(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return 1;
    case kTexFormatARGB4444: return 2;
    case kTexFormatRGB24: return 3;
    case kTexFormatRGBA32: return 4;
    case kTexFormatARGB32: return 4;
    case kTexFormatARGBFloat: return 16;
    case kTexFormatRGB565: return 2;
    case kTexFormatBGR24: return 3;
    case kTexFormatAlpha16: return 2;
    case kTexFormatBGRA32: return 4;
    default: return 0;
    }
}

int GetRowBytesFromWidthAndFormat(int width, int format) { return width * GetBytesFromTextureFormat(format); }

bool IsValidTextureFormat(int format) { return (format >= 1 && format <= 20) || (format >= 30 && format <= 40); }

// Narrower than having a pixel size: Alpha16 has one but is not accepted here.
bool IsValidForConversion(int format) { return (format >= 1 && format <= 8) || format == kTexFormatBGRA32; }

// Negative sides count as zero. Partial blocks are rounded up, so DXT1 at 5x5 takes 2 * 2 * 8 = 32
// bytes.
size_t CalculateImageSize(int width, int height, int format)
{
    const size_t w = static_cast<size_t>(std::max(width, 0));
    const size_t h = static_cast<size_t>(std::max(height, 0));
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatATCRGB:
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case kTexFormatDXT3: case kTexFormatDXT5: case kTexFormatATCRGBA:
        return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case kTexFormatPVRTC4RGB: case kTexFormatPVRTC4RGBA:
        // The minimum of 8x8 pixels gives 32 bytes, the four blocks that the decoder reads even
        // for smaller images.
        return (std::max<size_t>(w, 8) * std::max<size_t>(h, 8) * 4 + 7) / 8;
    case kTexFormatPVRTC2RGB: case kTexFormatPVRTC2RGBA:
        return (std::max<size_t>(w, 16) * std::max<size_t>(h, 8) * 2 + 7) / 8;
    case kTexFormatETC1RGB:
        return (std::max<size_t>(w, 4) * std::max<size_t>(h, 4) * 4 + 7) / 8;
    case 38: case 39: case 40:
        return 0;
    default:
        break;
    }
    if (IsTiledFormat(format))
    {
        const TileInfo& tile = kTiles[format - 13];
        return RoundUp(w, tile.width) * RoundUp(h, tile.height) * tile.bitsPerPixel / 8;
    }
    return w * static_cast<size_t>(GetBytesFromTextureFormat(format)) * h;
}

// Adds up the levels before the requested one, so level 0 starts at 0. For 4x2 Alpha8, level 2
// starts at 8 + 2 = 10.
size_t CalculateMipMapOffset(int width, int height, int format, int level)
{
    if (width == 0 || height == 0)
        return 0;
    size_t offset = 0;
    for (int i = 0; i < level; ++i)
    {
        // Shifting an int by 32 or more is undefined, so the shift stops at 31, where the size is
        // already 1.
        const int shift = std::min(i, 31);
        offset += CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
    }
    return offset;
}

size_t CalculateImageSizeWithMips(int width, int height, int format)
{
    // The offset just past the last level equals the size of the chain: 8 + 2 + 1 = 11 for 4x2
    // Alpha8.
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

// Counts halvings of the largest side down to 1, so 4x2x1 has 3 levels. Sides below 1 are treated
// as 1, which makes the result at least 1.
int CalculateMipMapCount3D(int width, int height, int depth)
{
    unsigned largest = static_cast<unsigned>(std::max({width, height, depth, 1}));
    int count = 0;
    while (largest)
    {
        ++count;
        largest >>= 1;
    }
    return count;
}

// The sRGB curve: linear near black, then a power segment. Above 1 a plain power takes over; both
// give 1 at that point, so there is no jump. Negative input becomes 0.
float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value <= 1.0f)
        return 1.055f * std::pow(value, 0.41666f) - 0.055f;
    return std::pow(value, 0.41666f);
}
