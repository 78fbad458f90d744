/*
 * Holds a texture's pixels in one main-memory buffer and copies them to the device. InitTexture
 * allocates that buffer for callers to fill, while Transfer fills it from a file after checking
 * the stored sizes. Loaded textures reach UploadTexture through the pending list, which threads
 * share under gPendingMutex, or through AwakeFromLoad. UploadTexture sends power-of-two sides as
 * they are and otherwise builds two copies with the extraction methods, which read the level
 * ChooseSourceLevel picks. Any change of m_Width or m_Height must be followed by
 * UpdateSizeDerivedValues, and m_TexData may be null after an upload, as unreadable textures give
 * up their pixels.
 */
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryUtils.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/PVRTCDecompressor.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Upper limit for each side, in InitTexture and for sides read from a file. ValidateReadData also
// uses it to bound the number of images.
const int kMaxTextureSide = 10000;
// In bytes, compared with the sum of m_CompleteImageSize over the queued textures.
const size_t kHoldLockAboveBytes = 524288;

// Guards gPendingUploads. It is recursive because a large batch is uploaded with the lock held,
// and the same thread may then queue or destroy a texture, which locks it again.
std::recursive_mutex gPendingMutex;
std::vector<Texture2D*> gPendingUploads;

uint8_t* AllocateTextureData(size_t bytes)
{
    return static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemTexture, bytes, 32));
}

// The pixels' memory goes back to the system at once: a texture's copy is large and, once
// uploaded, seldom followed by another of its size that could reuse it.
void FreeTextureData(uint8_t* data)
{
    if (data)
        ORVEX_FREE_TO_SYSTEM(kMemTexture, data);
}

// A power of two has a single bit set, so clearing its lowest bit leaves nothing: 64 & 63 is 0,
// while 100 & 99 is 96. Zero and negative values are refused first.
bool IsPowerOfTwoValue(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Smallest exponent whose power of two reaches v: 64 gives 6, 100 gives 7 (128), and 0 or 1 gives
// 0.
int CeilLog2(int v)
{
    int bits = 0;
    while ((1 << bits) < v && bits < 31)
        ++bits;
    return bits;
}

// A range test, so it depends on the PVRTC formats being numbered in one run between these two.
bool IsPVRTCFormat(int format) { return format >= kTexFormatPVRTC2RGB && format <= kTexFormatPVRTC4RGBA; }

// Bytes the buffer needs for imageCount images, or 0 when that does not fit in 32 bits.
size_t TotalBufferBytes(size_t imageSize, int imageCount, int format)
{
    const size_t total = imageSize * static_cast<size_t>(std::max(imageCount, 0));
    // Uncompressed buffers get one spare pixel after the last image. The spare also makes the
    // result nonzero for an uncompressed image without pixels.
    const size_t withSpare = total + (IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format));
    // Dividing back detects a product that wrapped around. The limit is the largest signed 32-bit
    // value: five images of 10000x10000 at 4 bytes a pixel take 2,000,000,004 bytes with the spare
    // and fit, six would need 2,400,000,004 and give 0.
    if (imageCount < 0 || (imageSize && total / imageSize != static_cast<size_t>(imageCount)) ||
        withSpare > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    return withSpare;
}

void RemoveFromPendingUploads(Texture2D* texture)
{
    std::lock_guard<std::recursive_mutex> lock(gPendingMutex);
    gPendingUploads.erase(std::remove(gPendingUploads.begin(), gPendingUploads.end(), texture), gPendingUploads.end());
}
}

IMPLEMENT_CLASS(Texture2D)
IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_UnscaledTexID(CreateTextureIDForTexture())
{
}

Texture2D::~Texture2D()
{
    // Must come before the pixels and ids go, so that a later UploadPendingTextures does not find
    // a destroyed texture in the list.
    RemoveFromPendingUploads(this);
    DestroyTexture();
    FreeTextureIDForTexture(m_UnscaledTexID);
}

// Releases the pixels and the device textures but keeps both ids, so the object can be filled and
// uploaded again. The uploaded flags are cleared even when there is no device, and a second call
// finds nothing left to release.
void Texture2D::DestroyTexture()
{
    FreeTextureData(m_TexData);
    m_TexData = nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    if (m_TextureUploaded && device)
        device->DeleteTexture(m_TexID);
    m_TextureUploaded = false;
    if (m_UnscaledTextureUploaded && device)
        device->DeleteTexture(m_UnscaledTexID);
    m_UnscaledTextureUploaded = false;
}

// Recomputes what follows from the sides. For 100x60 the device size is 128x64, m_IsPowerOfTwo is
// false and the texel sizes are 1/128 and 1/64. A side of 0 counts as not a power of two, and a
// device side of 0 gives a texel size of 1 instead of a division by zero.
void Texture2D::UpdateSizeDerivedValues()
{
    m_GLWidth = static_cast<int>(NextPowerOfTwo(static_cast<uint32_t>(std::max(m_Width, 0))));
    m_GLHeight = static_cast<int>(NextPowerOfTwo(static_cast<uint32_t>(std::max(m_Height, 0))));
    m_IsPowerOfTwo = IsPowerOfTwoValue(m_Width) && IsPowerOfTwoValue(m_Height);
    m_TexelSizeX = m_GLWidth > 0 ? 1.0f / m_GLWidth : 1.0f;
    m_TexelSizeY = m_GLHeight > 0 ? 1.0f / m_GLHeight : 1.0f;
}

// Gives the texture a new buffer for imageCount images without writing any pixels. All checks come
// before the first change, so a refused call leaves the old size, pixels and device textures in
// place.
bool Texture2D::InitTexture(int width, int height, int format, unsigned flags, int imageCount)
{
    if (width < 0 || width > kMaxTextureSide || height < 0 || height > kMaxTextureSide)
    {
        ErrorStringInstanceID("Texture has out of range widht / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringInstanceID("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const bool mipMap = (flags & kTextureInitMipMap) != 0;
    const size_t imageSize = mipMap ? CalculateImageSizeWithMips(width, height, format) : CalculateImageSize(width, height, format);
    const size_t bytes = TotalBufferBytes(imageSize, imageCount, format);
    // Zero is an error only if the images need bytes. An image that holds none passes and gets a
    // buffer of 1 byte below, since a null m_TexData means that there are no pixels to work on.
    if (bytes == 0 && imageSize * static_cast<size_t>(std::max(imageCount, 0)) != 0)
        return false;
    uint8_t* data = AllocateTextureData(std::max<size_t>(bytes, 1));
    // With kTextureInitKeepOldData only the old pixels are freed: the device textures and their
    // uploaded flags stay, so the next upload updates them instead of counting as a first one.
    if (!(flags & kTextureInitKeepOldData))
        DestroyTexture();
    else
        FreeTextureData(m_TexData);

    m_TextureDimension = 2;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    // The size of one image with its mip levels, not of the whole buffer. Image i starts at i
    // times this value.
    m_CompleteImageSize = static_cast<int>(imageSize);
    m_TexData = data;
    m_MipMap = mipMap;
    m_ImageCount = imageCount;
    UpdateSizeDerivedValues();
    return true;
}

// A file's sizes decide how much the uploads and extraction read: refuse any that disagree.
bool Texture2D::ValidateReadData(unsigned storedBytes)
{
    if (m_Width < 0 || m_Width > kMaxTextureSide || m_Height < 0 || m_Height > kMaxTextureSide ||
        !IsValidTextureFormat(m_TextureFormat) || m_ImageCount < 0 || m_ImageCount > kMaxTextureSide)
    {
        ErrorStringInstanceID("Texture has out of range widht / height", GetInstanceID());
        return false;
    }
    // The size is worked out again from sides, format and mip flag, because GetLevelData later
    // steps through the buffer with the stored m_CompleteImageSize.
    const size_t imageSize = m_MipMap ? CalculateImageSizeWithMips(m_Width, m_Height, m_TextureFormat)
                                      : CalculateImageSize(m_Width, m_Height, m_TextureFormat);
    const size_t needed = imageSize * static_cast<size_t>(m_ImageCount);
    // A negative stored size turns into a huge unsigned value here and cannot match. More stored
    // bytes than needed are accepted, fewer are not.
    if (static_cast<size_t>(m_CompleteImageSize) != imageSize || storedBytes < needed ||
        TotalBufferBytes(imageSize, m_ImageCount, m_TextureFormat) == 0 && needed != 0)
    {
        ErrorStringInstanceID("Texture data size does not match its size and format", GetInstanceID());
        return false;
    }
    return true;
}

// The order of these calls is the layout of the stored data, and the Align after the three bools
// belongs to it. The sizes come before the pixels because reading needs them to check and allocate
// the buffer.
template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNotEditableMask);
    transfer.Transfer(m_Height, "m_Height", kNotEditableMask);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kNotEditableMask);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kHideInEditorMask);
    transfer.Transfer(m_MipMap, "m_MipMap", kNotEditableMask);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kNotEditableMask);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    // After UploadTexture has released the pixels m_CompleteImageSize is 0, so writing such a
    // texture announces zero bytes, in keeping with its null m_TexData.
    unsigned imageBytes = static_cast<unsigned>(m_CompleteImageSize) * static_cast<unsigned>(std::max(m_ImageCount, 0));
    transfer.TransferTypeless(&imageBytes, "image data", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
    {
        // The size fields already hold the new values here, but the old pixels and device textures
        // are still present and have to go first.
        DestroyTexture();
        if (ValidateReadData(imageBytes))
        {
            // Allocated for the byte count that came with the data, which may exceed what the
            // images need, plus one spare pixel.
            m_TexData = AllocateTextureData(std::max<size_t>(imageBytes + GetBytesFromTextureFormat(m_TextureFormat), 1));
            UpdateSizeDerivedValues();
            transfer.TransferTypelessData(imageBytes, m_TexData);
        }
        else
        {
            transfer.TransferTypelessData(imageBytes, nullptr);
            // A refused texture becomes an empty one. m_TexData is still null from DestroyTexture,
            // and with zero sides and no images nothing can be extracted or uploaded.
            m_Width = m_Height = m_CompleteImageSize = m_ImageCount = 0;
            UpdateSizeDerivedValues();
        }
    }
    else
    {
        transfer.TransferTypelessData(imageBytes, m_TexData);
    }
}

void Texture2D::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // In modes 0 and 4 a texture without pixels is left alone quietly. In other modes it goes on
    // to UploadTexture, which reports the lack of pixels.
    if ((awakeMode == 0 || awakeMode == 4) && !m_TexData)
        return;
    // With bit 2 set, a texture that UploadPendingTextures has already sent to the device is not
    // uploaded a second time.
    if ((awakeMode & 2) && m_TextureUploaded)
        return;
    UploadTexture(false);
}

void Texture2D::FinishLoadingThreadRead()
{
    {
        std::lock_guard<std::recursive_mutex> lock(gPendingMutex);
        gPendingUploads.push_back(this);
    }
    // Sleeps after the inner scope has released the lock, so UploadPendingTextures can take the
    // list in the meantime.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Texture2D::UploadPendingTextures()
{
    std::unique_lock<std::recursive_mutex> lock(gPendingMutex);
    std::vector<Texture2D*> taken;
    // Swapping empties the shared list under the lock. A texture queued during the uploads below
    // lands in the new list and waits for the next call.
    taken.swap(gPendingUploads);
    size_t bytes = 0;
    for (Texture2D* texture : taken)
        bytes += static_cast<size_t>(texture->m_CompleteImageSize);
    // Up to 524288 bytes the lock is released before the uploads. Larger batches keep it, and
    // other threads that queue or destroy a texture wait until the batch is done.
    if (bytes <= kHoldLockAboveBytes)
        lock.unlock();
    for (Texture2D* texture : taken)
        if (texture->m_TexData)
            texture->UploadTexture(false);
}

// Adds up the two copies that UploadTexture builds. 100x60 in RGBA32 without mip levels becomes
// 128x64, 32768 bytes a copy and 65536 in all. For a compressed format the scaled copy is counted
// as RGBA32, because scaling needs decoded pixels.
uint64_t Texture2D::UploadCopyBytes(int width, int height, int format, bool mipMap, int imageCount)
{
    if (width <= 0 || height <= 0 || imageCount <= 0 || (IsPowerOfTwoValue(width) && IsPowerOfTwoValue(height)))
        return 0;
    const int glWidth = static_cast<int>(NextPowerOfTwo(static_cast<uint32_t>(width)));
    const int glHeight = static_cast<int>(NextPowerOfTwo(static_cast<uint32_t>(height)));
    const auto chain = [&](int chainFormat) -> uint64_t {
        return mipMap ? CalculateImageSizeWithMips(glWidth, glHeight, chainFormat) : CalculateImageSize(glWidth, glHeight, chainFormat);
    };
    const int scaledFormat = IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
    return (chain(scaledFormat) + chain(format)) * uint64_t(imageCount);
}

std::string Texture2D::DescribeForMessage() const
{
    const char* name = GetName();
    return name && *name ? Format("texture '%s'", name) : std::string("unnamed texture");
}

int Texture2D::GetMipCount() const
{
    // Counted from the device size, not from the texture's own: 100x60 is uploaded as 128x64 and
    // has 8 levels, while its own chain has 7.
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

// Does no checks: callers make sure that there are pixels, that the image exists and that the
// level is in the texture's own chain. Level 6 of 100x60 is 1x1, as 60 >> 6 would be 0 and is
// raised to 1.
const uint8_t* Texture2D::GetLevelData(int imageIndex, int level, int& width, int& height) const
{
    width = std::max(m_Width >> level, 1);
    height = std::max(m_Height >> level, 1);
    return m_TexData + static_cast<size_t>(imageIndex) * m_CompleteImageSize +
           CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
}

// Picks the level whose rounded-up size is nearest the destination, taking the side that needs
// less shrinking. For 100x60 into 32x16 both sides give 2 (7 - 5 and 6 - 4), so level 2 of 25x15
// is read. A larger destination gives level 0.
int Texture2D::ChooseSourceLevel(int destinationWidth, int destinationHeight) const
{
    const int closest = std::max(0, std::min(CeilLog2(m_Width) - CeilLog2(destinationWidth),
                                             CeilLog2(m_Height) - CeilLog2(destinationHeight)));
    // The texture's own chain can be one level shorter than the device's (sides not powers of two).
    const int ownLevels = m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
    // For 100x100 into 1x1 the closest level is 7, but the texture's own chain ends at level 6, so
    // 6 is used.
    return std::min({GetMipCount() - 1, closest, ownLevels - 1});
}

// The reference points straight into m_TexData, so it is good only until that buffer is replaced
// or freed, for example by uploading a texture that is not readable. Writing through it does not
// change the device texture until the next upload.
bool Texture2D::GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel)
{
    if (!m_TexData || IsCompressedTextureFormat(m_TextureFormat) || imageIndex < 0 || imageIndex >= m_ImageCount)
        return false;
    int width, height;
    uint8_t* data = const_cast<uint8_t*>(GetLevelData(imageIndex, mipLevel, width, height));
    *image = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_TextureFormat), m_TextureFormat, data);
    return true;
}

// Fills destination from the best matching level of one image. With scale the level is stretched
// over the whole destination; without it the pixels keep their size and PadImage fills the area
// beyond the level's width and height.
bool Texture2D::ExtractImageInternal(ImageReference& destination, bool scale, int imageIndex) const
{
    if (!m_TexData)
    {
        ErrorStringInstanceID("Texture is not accessible.", GetInstanceID());
        return false;
    }
    // A stored texture with a side of 0 holds no pixels; its levels would read as 1 wide.
    if (imageIndex < 0 || imageIndex >= m_ImageCount || m_Width == 0 || m_Height == 0)
        return false;
    const int level = ChooseSourceLevel(destination.GetWidth(), destination.GetHeight());
    int width, height;
    const uint8_t* data = GetLevelData(imageIndex, level, width, height);

    // Declared outside the branch because source refers to its pixels until the blit is done.
    Image decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // Only the PVRTC formats are decoded here; a texture in another compressed format returns
        // false and destination keeps what it held.
        if (!IsPVRTCFormat(m_TextureFormat))
            return false;
        decoded.ReformatImage(ImageReference(), width, height, kTexFormatRGBA32);
        if (!decoded.GetImageData() || !DecompressPVRTC(m_TextureFormat, width, height, data, decoded.GetImageData()))
            return false;
        source = decoded.ClipImage(0, 0, width, height);
    }
    else
    {
        source = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_TextureFormat), m_TextureFormat,
                                const_cast<uint8_t*>(data));
    }
    if (scale)
        BlitImage(destination, source, kImageBlitBilinearScale);
    else
    {
        BlitImage(destination, source, kImageBlitCopy);
        PadImage(destination, width, height);
    }
    return true;
}

// Copies compressed blocks without decoding them, so destination must have room for a width x
// height image in the texture's own format.
bool Texture2D::ExtractCompressedImage(uint8_t* destination, int width, int height, int imageIndex) const
{
    if (!m_TexData)
    {
        ErrorStringInstanceID("Texture data can not be accessed", GetInstanceID());
        return false;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount || m_Width == 0 || m_Height == 0)
        return false;
    const int level = ChooseSourceLevel(width, height);
    int levelWidth, levelHeight;
    const uint8_t* data = GetLevelData(imageIndex, level, levelWidth, levelHeight);
    CopyImageBlocks(m_TextureFormat, data, levelWidth, levelHeight, destination, width, height, true);
    return true;
}

void Texture2D::RebuildMipMap()
{
    if (!m_TexData || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringInstanceID("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Each image carries its own chain, so the smaller levels are rebuilt image by image from that
    // image's level 0.
    for (int i = 0; i < m_ImageCount; ++i)
        CreateMipMap(m_TexData + static_cast<size_t>(i) * m_CompleteImageSize, m_Width, m_Height, 1,
                     GetBytesFromTextureFormat(m_TextureFormat), m_TextureFormat);
}

void Texture2D::UploadImage(int textureID, const uint8_t* data, int imageSize, int width, int height, int format, bool firstUpload)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->UploadTexture2D(textureID, GetDimension(), data, imageSize, width, height, format, GetMipCount(),
                                firstUpload, GetMasterTextureLimit(), m_LightmapFormat);
    // Applied after each upload and to the id just uploaded, so both the scaled and the unscaled
    // texture get the filter settings.
    m_TextureSettings.Apply(textureID, GetDimension(), m_MipMap, GetActiveTextureColorSpace());
}

// Sends all images and levels to the device, then drops the pixels if the texture is not readable.
// The early returns leave pixels and uploaded flags as they were. With reupload set, the device
// call is made as a first upload even for a texture already marked as uploaded.
void Texture2D::UploadTexture(bool reupload)
{
    if (!m_TexData)
    {
        ErrorStringInstanceID("No Texture memory available to upload", GetInstanceID());
        return;
    }
    // A file may carry no images at all, or images of a reserved format that hold no bytes:
    // there is nothing to upload then (and no upload copies are built from nothing).
    if (m_Width == 0 || m_Height == 0 || m_ImageCount < 1 || CalculateImageSize(m_Width, m_Height, m_TextureFormat) == 0)
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = 2;

    // Needs no copies and a single device texture; GetUnscaledTextureID then falls back to m_TexID
    // as long as no unscaled one was uploaded.
    if (m_IsPowerOfTwo)
    {
        m_TexelSizeX = 1.0f / m_Width;
        m_TexelSizeY = 1.0f / m_Height;
        UploadImage(m_TexID, m_TexData, m_CompleteImageSize, m_Width, m_Height, m_TextureFormat, reupload || !m_TextureUploaded);
        m_TextureUploaded = true;
    }
    else
    {
        const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
        const int scaledFormat = compressed ? kTexFormatRGBA32 : m_TextureFormat;
        const int mipCount = GetMipCount();
        const auto chainSize = [&](int format) {
            return m_MipMap ? CalculateImageSizeWithMips(m_GLWidth, m_GLHeight, format) : CalculateImageSize(m_GLWidth, m_GLHeight, format);
        };
        const size_t scaledSize = chainSize(scaledFormat), paddedSize = chainSize(m_TextureFormat);
        // The copies are as large as the device textures, and scaling them costs as much: a
        // texture of a few thousand pixels a side could otherwise take gigabytes and minutes.
        const uint64_t copyBytes = UploadCopyBytes(m_Width, m_Height, m_TextureFormat, m_MipMap, m_ImageCount);
        // Tested before the vectors are allocated. 5000x3000 in RGBA32 becomes 8192x4096, so its
        // two copies take 268,435,456 bytes even without mip levels, above the limit of
        // 178,956,968.
        if (copyBytes > kMostUploadCopyBytes)
        {
            ErrorStringInstanceID(Format("The %s of %dx%d pixels is not uploaded: its upload copies of %dx%d would take %llu bytes, "
                                         "more than the %llu a texture may take.",
                                         DescribeForMessage().c_str(), m_Width, m_Height, m_GLWidth, m_GLHeight,
                                         (unsigned long long)copyBytes, (unsigned long long)kMostUploadCopyBytes),
                                  GetInstanceID());
            return;
        }
        std::vector<uint8_t> scaled(scaledSize * m_ImageCount + 16), padded(paddedSize * m_ImageCount + 16);
        for (int image = 0; image < m_ImageCount; ++image)
            for (int level = 0; level < mipCount; ++level)
            {
                // Each device level is extracted on its own from the nearest source level, so the
                // texture's own mip levels are used where it has them.
                const int w = std::max(m_GLWidth >> level, 1), h = std::max(m_GLHeight >> level, 1);
                uint8_t* scaledLevel = scaled.data() + image * scaledSize + CalculateMipMapOffset(m_GLWidth, m_GLHeight, scaledFormat, level);
                uint8_t* paddedLevel = padded.data() + image * paddedSize + CalculateMipMapOffset(m_GLWidth, m_GLHeight, m_TextureFormat, level);
                ImageReference scaledView(w, h, GetRowBytesFromWidthAndFormat(w, scaledFormat), scaledFormat, scaledLevel);
                ExtractImageInternal(scaledView, true, image);
                if (compressed)
                    ExtractCompressedImage(paddedLevel, w, h, image);
                else
                {
                    ImageReference paddedView(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat, paddedLevel);
                    ExtractImageInternal(paddedView, false, image);
                }
            }
        UploadImage(m_TexID, scaled.data(), static_cast<int>(scaledSize), m_GLWidth, m_GLHeight, scaledFormat,
                    reupload || !m_TextureUploaded);
        // Set after the call, because the argument above reads the flag to tell a first upload
        // from an update.
        m_TextureUploaded = true;
        UploadImage(m_UnscaledTexID, padded.data(), static_cast<int>(paddedSize), m_GLWidth, m_GLHeight, m_TextureFormat,
                    reupload || !m_UnscaledTextureUploaded);
        m_UnscaledTextureUploaded = true;
    }

    // From here on extraction fails, and ReloadToGfxDevice has to read the file again to restore
    // the device texture.
    if (!m_IsReadable)
    {
        FreeTextureData(m_TexData);
        m_TexData = nullptr;
        m_CompleteImageSize = 0;
    }
}

void Texture2D::UpdateImageData()
{
    // The mip levels have to be rebuilt first, since the upload sends them and may free the pixels
    // afterwards.
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap() { UploadTexture(false); }

void Texture2D::ApplySettings()
{
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, colorSpace);
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), m_MipMap, colorSpace);
    NotifyMipBiasChanged();
}

// Restores the device textures, from the pixels in memory if possible and from the file otherwise.
// Textures marked unreloadable are left untouched.
void Texture2D::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (m_TexData || m_IsReadable)
    {
        GfxDevice* device = GetGfxDevicePtr();
        if (m_TextureUploaded && device)
            device->DeleteTexture(m_TexID);
        if (m_UnscaledTextureUploaded && device)
            device->DeleteTexture(m_UnscaledTexID);
        // Cleared without regard to the device, so the upload below treats both textures as new.
        m_TextureUploaded = m_UnscaledTextureUploaded = false;
        UploadTexture(true);
        return;
    }
    // Reading the file again overwrites m_TextureSettings through Transfer. The copy brings back
    // settings changed since loading, and ApplySettings then passes them to the device.
    const GLTextureSettings settings = m_TextureSettings;
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->ReloadFromDisk(this);
    m_TextureSettings = settings;
    ApplySettings();
}
