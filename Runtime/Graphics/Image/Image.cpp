/*
 * Pixel storage, blitting and block copying for textures. A blit turns both formats into channel
 * masks, builds a codec from each, and then copies rows, converts pixel by pixel or rescales,
 * passing through 8-bit red, green, blue and alpha. A view borrows its pixels, while an owning
 * image allocates and frees them and rebuilds itself by blitting into a fresh buffer. A null pixel
 * pointer is the shared sign that a size or format cannot be handled, and the functions that take
 * views test it before they touch memory. Block-compressed data goes through a separate routine
 * that moves whole blocks without decoding them.
 */
#include "Runtime/Graphics/Image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Channel masks of the little-endian pixel word, in the order red, green, blue, alpha.
struct PixelDescription
{
    // Bytes per pixel, which is also how many bytes the codec reads and writes to form the word.
    int bytes;
    // A zero mask marks a channel that the format does not store.
    uint32_t masks[4];
};

// Returns false and leaves the output unset for formats without integer masks, so callers must
// check the result before they build a codec from it.
bool GetPixelDescription(int format, PixelDescription& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = {1, {0, 0, 0, 0xFF}}; return true;
    case kTexFormatARGB4444: out = {2, {0x0F00, 0x00F0, 0x000F, 0xF000}}; return true;
    case kTexFormatRGB24: case kTexFormatBGR24: out = {3, {0x0000FF, 0x00FF00, 0xFF0000, 0}}; return true;
    case kTexFormatRGBA32: out = {4, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}}; return true;
    // The word is assembled with the first byte lowest, so bytes stored as alpha, red, green, blue
    // put alpha in the low eight bits and blue in the top eight.
    case kTexFormatARGB32: out = {4, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}}; return true;
    case kTexFormatRGB565: out = {2, {0xF800, 0x07E0, 0x001F, 0}}; return true;
    case kTexFormatBGRA32: out = {4, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}}; return true;
    default: return false;
    }
}

// Position of one channel in the pixel word; zero bits means that the channel is absent.
struct Channel
{
    int shift = 0;
    int bits = 0;
};

// Finds the shift by counting the zeros below the mask and the width by counting the ones that
// follow. The mask must be one unbroken run: 0x07E0 gives shift 5 and 6 bits.
Channel ChannelOf(uint32_t mask)
{
    Channel c;
    // Without this return the loop that strips low zeros would never end for a zero mask.
    if (!mask)
        return c;
    while (!(mask & 1u)) { mask >>= 1; ++c.shift; }
    while (mask & 1u) { mask >>= 1; ++c.bits; }
    return c;
}

// A format as four channel positions; absent channels read as full intensity.
struct PixelCodec
{
    int bytes = 0;
    Channel channels[4];

    explicit PixelCodec(const PixelDescription& d) : bytes(d.bytes)
    {
        for (int i = 0; i < 4; ++i)
            channels[i] = ChannelOf(d.masks[i]);
    }

    // Expands one pixel to four 8-bit values. The word is built byte by byte, so the pointer needs
    // no alignment and the host byte order does not matter.
    void Read(const uint8_t* p, uint8_t rgba[4]) const
    {
        uint32_t word = 0;
        for (int i = 0; i < bytes; ++i)
            word |= static_cast<uint32_t>(p[i]) << (8 * i);
        for (int i = 0; i < 4; ++i)
        {
            const Channel& c = channels[i];
            if (!c.bits) { rgba[i] = 255; continue; }
            const uint32_t v = (word >> c.shift) & ((1u << c.bits) - 1);
            // Scales by 255/max with rounding to nearest, so full intensity always becomes 255. A
            // 5-bit 16 gives (16 * 255 + 15) / 31 = 132.
            rgba[i] = static_cast<uint8_t>((v * 255 + ((1u << c.bits) - 1) / 2) / ((1u << c.bits) - 1));
        }
    }

    // Inverse of Read: reduces 8-bit values to the width of each channel and drops those the
    // format lacks. A 5-bit channel given 132 stores (132 * 31 + 127) / 255 = 16, the value that
    // Read expanded to 132.
    void Write(uint8_t* p, const uint8_t rgba[4]) const
    {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
        {
            const Channel& c = channels[i];
            if (!c.bits)
                continue;
            const uint32_t max = (1u << c.bits) - 1;
            word |= ((rgba[i] * max + 127) / 255) << c.shift;
        }
        for (int i = 0; i < bytes; ++i)
            p[i] = static_cast<uint8_t>(word >> (8 * i));
    }
};

// Both views must have the same format, as bytes move unconverted. Rows are copied one at a time
// because the two strides may differ, and only the shared width is written, which leaves bytes
// beyond it untouched. The rows must not overlap in memory, as memcpy requires.
void CopyRows(const ImageReference& dst, const ImageReference& src, int bytesPerPixel)
{
    const int width = std::min(dst.GetWidth(), src.GetWidth());
    const int height = std::min(dst.GetHeight(), src.GetHeight());
    for (int y = 0; y < height; ++y)
        std::memcpy(dst.GetRowPtr(y), src.GetRowPtr(y), static_cast<size_t>(width) * bytesPerPixel);
}

// Converts the area common to both views, starting from pixel (0, 0) of each; destination pixels
// outside it keep their values.
void ConvertUnscaled(const ImageReference& dst, const ImageReference& src, const PixelCodec& to, const PixelCodec& from)
{
    const int width = std::min(dst.GetWidth(), src.GetWidth());
    const int height = std::min(dst.GetHeight(), src.GetHeight());
    uint8_t rgba[4];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            from.Read(src.GetRowPtr(y) + x * from.bytes, rgba);
            to.Write(dst.GetRowPtr(y) + x * to.bytes, rgba);
        }
}

// Picks one source pixel for each destination pixel by scaling its index and rounding down.
// Widening 2 pixels to 4 reads columns 0, 0, 1, 1. The index stays below the source size because
// the destination index is below the destination size.
void ScaleClosest(const ImageReference& dst, const ImageReference& src, const PixelCodec& to, const PixelCodec& from)
{
    uint8_t rgba[4];
    for (int y = 0; y < dst.GetHeight(); ++y)
    {
        // The product is formed in 64 bits, since index times size could overflow an int for large
        // images.
        const int sy = static_cast<int>(static_cast<int64_t>(y) * src.GetHeight() / dst.GetHeight());
        for (int x = 0; x < dst.GetWidth(); ++x)
        {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * src.GetWidth() / dst.GetWidth());
            from.Read(src.GetRowPtr(sy) + sx * from.bytes, rgba);
            to.Write(dst.GetRowPtr(y) + x * to.bytes, rgba);
        }
    }
}

// Sample positions sit at pixel centres; edges clamp.
void SamplePosition(int d, int destinationSize, int sourceSize, int& i0, int& i1, float& t)
{
    float s = (d + 0.5f) * sourceSize / destinationSize - 0.5f;
    s = std::clamp(s, 0.0f, static_cast<float>(sourceSize - 1));
    i0 = static_cast<int>(s);
    // On the last source pixel both indices coincide, so the sampler never reads past the edge.
    i1 = std::min(i0 + 1, sourceSize - 1);
    t = s - i0;
}

// Blends four source pixels per destination pixel, first along x and then along y. Halving a size
// puts the sample midway between two pixels, which averages them; a stronger reduction still reads
// just four pixels and skips the rest.
void ScaleBilinear(const ImageReference& dst, const ImageReference& src, const PixelCodec& to, const PixelCodec& from)
{
    for (int y = 0; y < dst.GetHeight(); ++y)
    {
        int y0, y1; float ty;
        SamplePosition(y, dst.GetHeight(), src.GetHeight(), y0, y1, ty);
        for (int x = 0; x < dst.GetWidth(); ++x)
        {
            int x0, x1; float tx;
            SamplePosition(x, dst.GetWidth(), src.GetWidth(), x0, x1, tx);
            uint8_t c00[4], c10[4], c01[4], c11[4], out[4];
            from.Read(src.GetRowPtr(y0) + x0 * from.bytes, c00);
            from.Read(src.GetRowPtr(y0) + x1 * from.bytes, c10);
            from.Read(src.GetRowPtr(y1) + x0 * from.bytes, c01);
            from.Read(src.GetRowPtr(y1) + x1 * from.bytes, c11);
            for (int i = 0; i < 4; ++i)
            {
                const float top = c00[i] + (c10[i] - c00[i]) * tx;
                const float bottom = c01[i] + (c11[i] - c01[i]) * tx;
                // The blend lies between its inputs, so the rounded value fits a byte without
                // clamping.
                out[i] = static_cast<uint8_t>(std::lround(top + (bottom - top) * ty));
            }
            to.Write(dst.GetRowPtr(y) + x * to.bytes, out);
        }
    }
}

// Returns null for an empty size or a format that cannot be converted. The buffer holds tightly
// packed rows plus 16 spare bytes, is 16-byte aligned and is not cleared. Casting the pixel size
// first keeps the whole product in size_t.
uint8_t* AllocatePixels(int width, int height, int format)
{
    if (width <= 0 || height <= 0 || !IsValidForConversion(format))
        return nullptr;
    const size_t size = static_cast<size_t>(GetBytesFromTextureFormat(format)) * width * height + 16;
    return static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemTexture, size, 16));
}

bool IsViewable(int width, int height, int format)
{
    return width > 0 && height > 0 && IsValidForConversion(format);
}
}

// The size, stride and format are stored even when the pixels are dropped, so callers must test
// the pixel pointer rather than the dimensions.
ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* pixels)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes),
      m_Image(IsViewable(width, height, format) ? static_cast<uint8_t*>(pixels) : nullptr)
{
}

// The result shares the parent's pixels and stride, so it is valid only while they live. A
// negative origin moves to 0 without shortening the requested size: on an 8x4 image, (6, -3, 10,
// 10) becomes a 2x4 view at (6, 0).
ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!m_Image)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    // The origin is clamped first so that the remaining space is never negative. An origin at or
    // past the far edge gives a zero size, for which the constructor drops the pointer.
    width = std::max(0, std::min(width, m_Width - x));
    height = std::max(0, std::min(height, m_Height - y));
    return ImageReference(width, height, m_RowBytes, m_Format,
                          GetRowPtr(y) + static_cast<ptrdiff_t>(x) * GetBytesFromTextureFormat(m_Format));
}

// An unusable size or format leaves the pixels null while the requested values remain readable.
Image::Image(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    m_Image = AllocatePixels(width, height, format);
}

Image::~Image()
{
    if (m_Image)
        ORVEX_FREE(kMemTexture, m_Image);
}

// The source may be this image or a view into it, because the old buffer is freed only after the
// blit. Such views dangle afterwards. If the new size or format is unusable, the blit does nothing
// and the image ends up without pixels. In copy mode a larger target has unwritten pixels outside
// the overlap.
void Image::ReformatImage(const ImageReference& source, int width, int height, int format, int blitMode)
{
    uint8_t* pixels = AllocatePixels(width, height, format);
    const ImageReference target(width, height, GetRowBytesFromWidthAndFormat(width, format), format, pixels);
    BlitImage(target, source, blitMode);
    if (m_Image)
        ORVEX_FREE(kMemTexture, m_Image);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = target.GetRowBytes();
    m_Image = pixels;
}

// When size and format already match, the buffer and pointers into it stay as they are.
void Image::ReformatIfNeeded(int width, int height, int format, int blitMode)
{
    if (width != m_Width || height != m_Height || format != m_Format)
        ReformatImage(*this, width, height, format, blitMode);
}

// Picks the cheapest route that fits. Views without pixels are ignored silently, whereas float
// formats log an error, even when both sides are float. Equal sizes skip scaling in every mode,
// and a mode other than copy or closest scales bilinearly.
void BlitImage(const ImageReference& destination, const ImageReference& source, int blitMode)
{
    if (!destination.GetImageData() || !source.GetImageData())
        return;
    if (destination.GetFormat() == kTexFormatARGBFloat || source.GetFormat() == kTexFormatARGBFloat)
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return;
    }
    PixelDescription toDescription, fromDescription;
    if (!GetPixelDescription(destination.GetFormat(), toDescription) ||
        !GetPixelDescription(source.GetFormat(), fromDescription))
        return;
    const PixelCodec to(toDescription), from(fromDescription);
    const bool sameSize = destination.GetWidth() == source.GetWidth() && destination.GetHeight() == source.GetHeight();
    if (blitMode == kImageBlitCopy || sameSize)
    {
        if (destination.GetFormat() == source.GetFormat())
            CopyRows(destination, source, to.bytes);
        else
            ConvertUnscaled(destination, source, to, from);
    }
    else if (blitMode == kImageBlitClosest)
        ScaleClosest(destination, source, to, from);
    else
        ScaleBilinear(destination, source, to, from);
}

// Builds each level from the one before it, in place, so the buffer must already have room for the
// whole chain. Levels are packed without gaps: a 4x2 one-byte image has level 1 at byte 8 and
// level 2 at byte 10.
void CreateMipMap(uint8_t* pixels, int width, int height, int depth, int bytesPerPixel, int format)
{
    // The first level is supplied by the caller, so one fewer is generated.
    const int levels = CalculateMipMapCount3D(width, height, depth) - 1;
    for (int i = 0; i < levels; ++i)
    {
        // A side that has reached 1 stays there while the other keeps halving, as in 4x1, 2x1,
        // 1x1.
        const int nextWidth = std::max(width / 2, 1);
        const int nextHeight = std::max(height / 2, 1);
        uint8_t* next = pixels + static_cast<size_t>(bytesPerPixel) * width * height * depth;
        const ImageReference current(width, height, width * bytesPerPixel, format, pixels);
        const ImageReference smaller(nextWidth, nextHeight, nextWidth * bytesPerPixel, format, next);
        BlitImage(smaller, current, kImageBlitBilinearScale);
        pixels = next;
        width = nextWidth;
        height = nextHeight;
    }
}

// Repeats the last used column to the right and then the last used row into the rows after it. The
// columns must come first, because the row copy carries the padded part of that row into the
// corner.
void PadImage(const ImageReference& image, int usedWidth, int usedHeight)
{
    uint8_t* data = image.GetImageData();
    const int bpp = GetBytesFromTextureFormat(image.GetFormat());
    if (!data || usedWidth <= 0 || usedHeight <= 0 || bpp == 0)
        return;
    usedWidth = std::min(usedWidth, image.GetWidth());
    usedHeight = std::min(usedHeight, image.GetHeight());
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + (usedWidth - 1) * bpp;
        for (int x = usedWidth; x < image.GetWidth(); ++x)
            std::memcpy(row + x * bpp, edge, bpp);
    }
    // Counts pixels rather than the stride, so padding a clipped view leaves its parent's
    // neighbouring pixels alone.
    const size_t rowSize = static_cast<size_t>(image.GetWidth()) * bpp;
    for (int y = usedHeight; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRowPtr(y), image.GetRowPtr(usedHeight - 1), rowSize);
}

// Copies the blocks that both grids share, starting at the first block. Both grids are packed
// without gaps between block rows. With zeroFill the rest of the destination is cleared; without
// it those bytes keep their contents.
void CopyImageBlocks(int format, const uint8_t* source, int sourceWidth, int sourceHeight,
                     uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    int blockWidth = 4, blockHeight = 4, blockBytes = 16;
    // Reserved formats hold no data; PVRTC blocks are 8 bytes (4x4 or 8x4), as their image sizes count them.
    if (format >= 38 && format <= 40)
        return;
    if (format == kTexFormatPVRTC4RGB || format == kTexFormatPVRTC4RGBA)
        blockBytes = 8;
    else if (format == kTexFormatPVRTC2RGB || format == kTexFormatPVRTC2RGBA)
    {
        blockWidth = 8;
        blockBytes = 8;
    }
    else if (format >= 13 && format <= 20)
    {
        static const int kTileWidth[8] = {8, 8, 8, 4, 4, 4, 4, 8};
        static const int kTileHeight[8] = {8, 4, 4, 4, 4, 4, 4, 8};
        blockWidth = kTileWidth[format - 13];
        blockHeight = kTileHeight[format - 13];
        blockBytes = 32;
    }
    else if (format == kTexFormatDXT1 || format == kTexFormatETC1RGB || format == kTexFormatATCRGB)
        blockBytes = 8;

    // Rounds up so that a partial block counts as a whole one: 5 pixels in blocks of 4 need 2.
    // Negative sizes count as zero.
    const auto blocks = [](int pixels, int block) { return static_cast<size_t>((std::max(pixels, 0) + block - 1) / block); };
    const size_t sourceRow = blocks(sourceWidth, blockWidth) * blockBytes;
    const size_t destinationRow = blocks(destinationWidth, blockWidth) * blockBytes;
    const size_t copyRow = std::min(sourceRow, destinationRow);
    const size_t sourceRows = blocks(sourceHeight, blockHeight);
    const size_t destinationRows = blocks(destinationHeight, blockHeight);
    const size_t rows = std::min(sourceRows, destinationRows);
    for (size_t r = 0; r < rows; ++r)
    {
        std::memcpy(destination + r * destinationRow, source + r * sourceRow, copyRow);
        // Clears the tail of a copied row. DXT1 from 8x4 to 16x8 copies 16 of the 32 bytes in the
        // first row and clears 16 here; the second row is cleared after the loop.
        if (zeroFill)
            std::memset(destination + r * destinationRow + copyRow, 0, destinationRow - copyRow);
    }
    if (zeroFill && destinationRows > rows)
        std::memset(destination + rows * destinationRow, 0, (destinationRows - rows) * destinationRow);
}
