#pragma once
// Pixel views (ImageReference) and owning images (Image). Rows run bottom to top:
// the pixel pointer is the first byte of the bottom row.

#include <cstdint>

#include "Runtime/Graphics/Image/TextureFormat.h"

enum BlitMode
{
    kImageBlitCopy = 0,
    kImageBlitClosest = 1,
    kImageBlitBilinearScale = 2,
};

class ImageReference
{
public:
    ImageReference() = default;
    // The pixel pointer is kept only when the size and format are valid for conversion.
    ImageReference(int width, int height, int rowBytes, int format, void* pixels);

    ImageReference ClipImage(int x, int y, int width, int height) const;
    bool SaveAsPNG(const char* path) const;

    int GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int row) const { return m_Image + static_cast<ptrdiff_t>(m_RowBytes) * row; }

protected:
    int m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void ReformatImage(const ImageReference& source, int width, int height, int format, int blitMode = kImageBlitCopy);
    void ReformatIfNeeded(int width, int height, int format, int blitMode = kImageBlitCopy);
};

void BlitImage(const ImageReference& destination, const ImageReference& source, int blitMode = kImageBlitCopy);
void CreateMipMap(uint8_t* pixels, int width, int height, int depth, int bytesPerPixel, int format);
void PadImage(const ImageReference& image, int usedWidth, int usedHeight);
void CopyImageBlocks(int format, const uint8_t* source, int sourceWidth, int sourceHeight,
                     uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill);
