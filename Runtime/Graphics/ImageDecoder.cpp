/*
 * Decodes JPEG and PNG bytes into textures through libjpeg and libpng, and encodes images as PNG.
 * A load checks the signature, reads the header, tests the declared size, and only then sets up
 * the texture and writes rows into it. Library errors come back by longjmp, so the functions that
 * call setjmp are kept apart from those that create and destroy the library objects, and cleanup
 * runs on success and failure alike. Loading from memory tries PNG only when JPEG did not decode;
 * a refusal ends the load at once.
 */
#include "Runtime/Graphics/ImageDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Sides above this are refused before the decoders allocate anything for them.
const unsigned kMaxImageSide = 10000;
// Images of up to this many pixels decode whatever their size in bytes: they are cheap.
const uint64_t kPixelsDecodedFreely = 1u << 20;
// At most this many JPEG pixels per byte of input: even a flat colour costs about a bit per
// 8x8 block, and a file cut off halfway through its scan still lies well inside the bound.
const uint64_t kMaxJpegPixelsPerByte = 1024;
// Deflate expands at most about 1032 times.
const uint64_t kMaxDeflateExpansion = 1032;

// The two failures are kept apart for LoadMemoryImageIntoTexture: kNotDecoded leads on to the next
// decoder and finally the placeholder, while kRefused makes it return false. After kNotDecoded the
// texture may already have been set up anew or partly written, since damage can show up in the
// middle of the rows.
enum DecodeResult
{
    kDecoded,
    kNotDecoded, // not this format, or damaged: the caller may try another decoder
    kRefused     // the declared size is not believable: the texture stays as it was
};

// The decoded pixels of the largest texture a device of the game takes: 4096 x 4096 in ARGB32.
const uint64_t kMostDecodedBytes = uint64_t(4096) * 4096 * 4;
// What libjpeg may allocate for itself (a progressive image keeps all its coefficients).
const long kMostJpegLibraryBytes = 160L << 20;

// Checked before the decoders allocate anything for the image: a small file can declare an
// image whose pixels and upload copies take gigabytes. The refusal is logged here, naming the
// texture when it has a name (and with its instance ID).
bool IsBelievableImage(const Texture2D& texture, const char* kind, uint64_t width, uint64_t height, int format,
                       uint64_t storedBytes, uint64_t mostStoredBytes, size_t size)
{
    // This product is relied on only after the first test below has held both sides to 10000,
    // which also makes the int casts for UploadCopyBytes fit. The bound itself is allowed: 4096 x
    // 4096 in ARGB32 is exactly 67108864 bytes. A 5000 x 4000 image passes this bound as RGB24
    // (60000000 bytes) but not as ARGB32 (80000000).
    const uint64_t decodedBytes = width * height * uint64_t(GetBytesFromTextureFormat(format));
    std::string problem;
    if (width > kMaxImageSide || height > kMaxImageSide)
        problem = "larger than the most a texture may have";
    else if (width * height > kPixelsDecodedFreely && storedBytes > mostStoredBytes)
        problem = "more than its bytes can hold";
    else if (decodedBytes > kMostDecodedBytes)
        problem = Format("which decode to %llu bytes, more than the %llu an image may decode to", (unsigned long long)decodedBytes,
                         (unsigned long long)kMostDecodedBytes);
    else if (const uint64_t copies = Texture2D::UploadCopyBytes(int(width), int(height), format, texture.HasMipMap(), 1);
             copies > Texture2D::kMostUploadCopyBytes)
        problem = Format("whose upload copies would take %llu bytes, more than the %llu a texture may take",
                         (unsigned long long)copies, (unsigned long long)Texture2D::kMostUploadCopyBytes);
    if (problem.empty())
        return true;
    const char* name = texture.GetName();
    const std::string forTexture = name && *name ? Format(" for texture '%s'", name) : std::string();
    ErrorStringInstanceID(Format("The %s image of %zu bytes%s declares %llux%llu pixels, %s; it is not loaded.", kind, size,
                                 forTexture.c_str(), (unsigned long long)width, (unsigned long long)height, problem.c_str()),
                          texture.GetInstanceID());
    return false;
}

// ---- JPEG ----

struct JpegErrorManager
{
    // Must stay the first member: libjpeg only knows this part, and JpegErrorExit casts its
    // address back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg requires that this handler does not return. The jump lands at the setjmp in DecodeJpeg,
// which then reports kNotDecoded.
void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

struct JpegMemorySource
{
    // First member for the same reason as in JpegErrorManager: info->src is cast back to
    // JpegMemorySource.
    jpeg_source_mgr pub;
    // Kept here and not in a local array, because the library goes on reading these bytes after
    // JpegFillInputBuffer has returned.
    JOCTET endOfImage[2];
};

// The whole input is in memory, so there is nothing to open or close, but libjpeg calls both
// pointers without a null check.
void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// Only called once the input is used up: a truncated file ends with an end-of-image marker.
boolean JpegFillInputBuffer(j_decompress_ptr info)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    // A warning, unlike an error, lets decoding go on, so a file cut off within its scan still
    // gives a picture. If the header was cut off, the marker supplied here makes jpeg_read_header
    // fail instead.
    WARNMS(info, JWRN_JPEG_EOF);
    source->endOfImage[0] = 0xFF;
    source->endOfImage[1] = JPEG_EOI;
    source->pub.next_input_byte = source->endOfImage;
    source->pub.bytes_in_buffer = 2;
    // FALSE would tell the library to suspend and wait for more input.
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    // Skipping past the end still finishes, as each refill supplies two bytes. With 60 bytes left
    // and 100 to skip, count drops to 40, then by 2 per refill until the rest fits in the buffer.
    while (count > static_cast<long>(source->bytes_in_buffer))
    {
        count -= static_cast<long>(source->bytes_in_buffer);
        (*source->fill_input_buffer)(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

// The decoding itself, apart from set-up: setjmp must not cross objects with destructors.
DecodeResult DecodeJpeg(jpeg_decompress_struct& info, JpegErrorManager& error, Texture2D& texture, const uint8_t* data,
                        size_t size)
{
    // Returns 0 when first called and 1 when JpegErrorExit jumps here. Everything allocated
    // through info is released by LoadJPG afterwards.
    if (setjmp(error.jump))
        return kNotDecoded;
    JpegMemorySourceSetup(&info, data, size);
    // Has to be set before jpeg_start_decompress, where the library sizes its large working
    // arrays.
    info.mem->max_memory_to_use = kMostJpegLibraryBytes;
    jpeg_read_header(&info, TRUE);
    // For a JPEG the pixel count itself is weighed against the input size. A 2000 x 2000 image
    // exceeds the free 1048576 pixels, so it needs at least 4000000 / 1024, that is 3907 bytes.
    const uint64_t pixels = uint64_t(info.image_width) * info.image_height;
    if (!IsBelievableImage(texture, "JPEG", info.image_width, info.image_height, kTexFormatRGB24, pixels,
                           uint64_t(size) * kMaxJpegPixelsPerByte, size))
        return kRefused;
    // The output_ fields used from here on are only final after this call.
    jpeg_start_decompress(&info);

    const uint64_t rowBytes = static_cast<uint64_t>(info.output_width) * info.output_components;
    if (rowBytes > 0xFFFFFFFFu)
        return kNotDecoded;
    // Colour files come out as three components and grey ones as one; CMYK files would give four,
    // which RGB24 has no place for.
    if (info.output_components != 3 && info.output_components != 1)
        return kNotDecoded;
    // Taken from the library's image pool, so the row is released with info even when an error
    // jumps out of the loop below.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(rowBytes), 1);

    const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    // A texture that already has this size and format is written in place. Otherwise it is set up
    // anew, keeping its choice of having mip maps or not.
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != kTexFormatRGB24)
        if (!texture.InitTexture(width, height, kTexFormatRGB24, texture.HasMipMap() ? kTextureInitMipMap : 0, 1))
            return kNotDecoded;
    ImageReference destination;
    if (!texture.GetWriteImageReference(&destination, 0, 0))
        return kNotDecoded;

    while (info.output_scanline < info.output_height)
    {
        const int line = static_cast<int>(info.output_scanline);
        jpeg_read_scanlines(&info, row, 1);
        uint8_t* out = destination.GetRowPtr(height - 1 - line);
        const uint8_t* in = row[0];
        // Three components already have the RGB24 layout; a grey sample is repeated, 90 becoming
        // 90, 90, 90.
        if (info.output_components == 3)
            std::memcpy(out, in, static_cast<size_t>(width) * 3);
        else
            for (int x = 0; x < width; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
    }
    jpeg_finish_decompress(&info);
    return kDecoded;
}

// ---- PNG ----

struct PngReadState
{
    // Borrowed from the caller of LoadPNG, which must keep the bytes alive during the decode.
    const uint8_t* data;
    size_t size;
    // Stays at or below size, so the subtraction in PngRead cannot wrap.
    size_t position;
};

// libpng expects exactly count bytes or no return at all. A truncated PNG therefore ends in
// png_error and kNotDecoded, where a truncated JPEG would still give a picture.
void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    PngReadState* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    const size_t available = state->size - state->position;
    if (count > available)
    {
        std::memcpy(out, state->data + state->position, available);
        state->position = state->size;
        png_error(png, "Read past the end of the PNG data");
    }
    std::memcpy(out, state->data + state->position, count);
    state->position += count;
}

void PngIgnoreWarning(png_structp, png_const_charp) {}

// The inflated rows of a non-interlaced image; an interlaced one needs at least as many bytes.
uint64_t PngRawBytes(uint64_t width, uint64_t height, int bitDepth, int channels)
{
    // Each row has one filter byte before its pixels, which are rounded up to whole bytes. Ten
    // one-bit grey pixels take 1 + (10 + 7) / 8 = 3 bytes, so four such rows take 12.
    return height * (1 + (width * uint64_t(channels) * uint64_t(bitDepth) + 7) / 8);
}

// The rows array is handed back by reference because an error inside png_read_image jumps past the
// rest of this function; LoadPNG then frees it in every case.
DecodeResult DecodePng(png_structp png, png_infop info, Texture2D& texture, png_bytep*& rows, size_t size)
{
    if (setjmp(png_jmpbuf(png)))
        return kNotDecoded;
    // Past libpng's own bound the header is refused there; the check below names the sides.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // Uses the file's own depth and channels, before the conversions requested below. A 4096 x
    // 4096 one-bit grey image inflates to 4096 * 513 = 2101248 bytes, so a file under 2037 bytes
    // cannot hold it at 1032 to 1.
    const uint64_t raw = PngRawBytes(width, height, bitDepth, png_get_channels(png, info));
    if (!IsBelievableImage(texture, "PNG", width, height, kTexFormatARGB32, raw, uint64_t(size) * kMaxDeflateExpansion, size))
        return kRefused;

    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // From here to png_read_update_info the calls only register conversions. Together they turn
    // each kind of file into four 8-bit channels with alpha first, as ARGB32 stores them. An
    // opaque palette entry 10, 20, 30 comes out as 255, 10, 20, 30.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Unpacking alone would leave the small values as they are; this scales them to the full
    // range, so a 4-bit 5 becomes 85 and 15 becomes 255.
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Moves an alpha channel, whether stored or made from tRNS, to the front. Files with neither
    // get an opaque filler byte in that place instead.
    png_set_swap_alpha(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency)
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma = 0;
    // Only files that state a gamma are corrected. One of 0.5 gives 0.5 * 2.0 = 1 and keeps its
    // values.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    // Lets png_read_image run all passes of an interlaced file over the same rows.
    png_set_interlace_handling(png);
    // Puts the registered conversions into effect; the row size checked next is only right after
    // it.
    png_read_update_info(png, info);
    // libpng writes straight into the texture's rows, so a row of any other length would not fit
    // them.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        return kNotDecoded;

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (texture.GetDataWidth() != w || texture.GetDataHeight() != h || texture.GetTextureFormat() != kTexFormatARGB32)
        if (!texture.InitTexture(w, h, kTexFormatARGB32, texture.HasMipMap() ? kTextureInitMipMap : 0, 1))
            return kNotDecoded;
    ImageReference destination;
    if (!texture.GetWriteImageReference(&destination, 0, 0))
        return kNotDecoded;
    // Holds only row pointers; the pixels go directly into the texture's memory.
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows)
        return kNotDecoded;
    for (int i = 0; i < h; ++i)
        rows[i] = destination.GetRowPtr(h - 1 - i);
    png_read_image(png, rows);
    // Reads the chunks after the pixels too, so damage there still gives kNotDecoded although the
    // rows are filled.
    png_read_end(png, nullptr);
    return kDecoded;
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    // Appends, so whatever the caller already had in the vector stays in front of the PNG.
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

// The image must already have 8-bit channels in the order colorType names, since no conversion is
// requested here; ConvertImageToPNGBuffer prepares it. On failure the bytes written so far remain
// in out.
bool EncodePng(png_structp png, png_infop info, const ImageReference& image, int colorType, std::vector<uint8_t>& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, &PngWrite, &PngFlush);
    // The fastest level that still compresses, at the price of larger output.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Starts with the image's last row, the reverse of the flip made when loading.
    for (int i = 0; i < image.GetHeight(); ++i)
        png_write_row(png, image.GetRowPtr(image.GetHeight() - 1 - i));
    png_write_end(png, info);
    return true;
}

// Rows from the bottom; R marks the red pixels of the question mark.
const char* const kPlaceholderRows[8] = {
    "...RR...", "...RR...", "........", "...RR...", "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR..",
};

void FillPlaceholder(Texture2D& texture)
{
    if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1))
        return;
    uint8_t* pixels = texture.GetRawImageData();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Relies on rows of 8 * 3 = 24 bytes following each other without padding.
            uint8_t* p = pixels + (y * 8 + x) * 3;
            const bool red = kPlaceholderRows[y][x] == 'R';
            p[0] = 255;
            p[1] = p[2] = red ? 0 : 255;
        }
}
}

void JpegMemorySourceSetup(jpeg_decompress_struct* info, const uint8_t* data, size_t size)
{
    // Made once per decompressor and reused by later calls; the permanent pool keeps it until the
    // decompressor is destroyed. The full JpegMemorySource is allocated because the fill function
    // writes to the bytes behind pub.
    if (!info->src)
        info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    jpeg_source_mgr* source = info->src;
    source->init_source = &JpegInitSource;
    source->fill_input_buffer = &JpegFillInputBuffer;
    source->skip_input_data = &JpegSkipInputData;
    source->resync_to_restart = &jpeg_resync_to_restart;
    source->term_source = &JpegTermSource;
    // The input is not copied, so it must outlive the decoding.
    source->next_input_byte = data;
    source->bytes_in_buffer = size;
}

namespace
{
// A JPEG starts with its start-of-image marker; for anything else the library would only
// print that it is no JPEG file (for every PNG loaded, which is tried next).
bool StartsAsJpeg(const uint8_t* data, size_t size)
{
    return data && size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

DecodeResult LoadJPG(Texture2D& texture, const uint8_t* data, size_t size, uint8_t** temporaryBuffer)
{
    if (temporaryBuffer)
        *temporaryBuffer = nullptr;
    if (!StartsAsJpeg(data, size))
        return kNotDecoded;
    jpeg_decompress_struct info;
    JpegErrorManager error;
    info.err = jpeg_std_error(&error.pub);
    // Must follow jpeg_std_error, which fills in the default handler, one that ends the process.
    error.pub.error_exit = &JpegErrorExit;
    jpeg_create_decompress(&info);
    const DecodeResult result = DecodeJpeg(info, error, texture, data, size);
    jpeg_destroy_decompress(&info);
    return result;
}

DecodeResult LoadPNG(Texture2D& texture, const uint8_t* data, size_t size, uint8_t** temporaryBuffer)
{
    if (temporaryBuffer)
        *temporaryBuffer = nullptr;
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return kNotDecoded;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &PngIgnoreWarning);
    if (!png)
        return kNotDecoded;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return kNotDecoded;
    }
    // Lives in this frame because libpng keeps its address until the reads are over. It starts at
    // 0, so libpng reads the signature again itself.
    PngReadState state = {data, size, 0};
    png_set_read_fn(png, &state, &PngRead);
    png_bytep* rows = nullptr;
    const DecodeResult result = DecodePng(png, info, texture, rows, size);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    return result;
}
}

bool LoadJPGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool, uint8_t** temporaryBuffer)
{
    return LoadJPG(texture, data, size, temporaryBuffer) == kDecoded;
}

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool, uint8_t** temporaryBuffer)
{
    return LoadPNG(texture, data, size, temporaryBuffer) == kDecoded;
}

// Compressed loading needs the device's image loading flag, which no device here sets.
bool LoadMemoryImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool, bool markNonReadable)
{
    uint8_t* temporary = nullptr;
    DecodeResult result = LoadJPG(texture, data, size, &temporary);
    if (result == kNotDecoded)
    {
        std::free(temporary);
        temporary = nullptr;
        result = LoadPNG(texture, data, size, &temporary);
        // The placeholder counts as a loaded image: the function goes on to upload it and returns
        // true.
        if (result == kNotDecoded)
            FillPlaceholder(texture);
    }
    std::free(temporary);
    // Leaves before the readable flags and the upload, so a refused image changes nothing in the
    // texture.
    if (result == kRefused)
        return false;
    const int format = texture.GetTextureFormat();
    if (format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5)
        return false;
    // Both flags are set before UpdateImageData, so the upload runs with them in place.
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    texture.UpdateImageData();
    return true;
}

bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& out)
{
    if (!image.GetImageData())
        return false;
    // The two formats without alpha become three-channel files; all others are written as RGBA.
    const bool rgb = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565;
    Image converted(image.GetWidth(), image.GetHeight(), rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
    BlitImage(converted, image, kImageBlitCopy);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, &PngIgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    out.reserve(out.size() + 4096);
    const bool written = EncodePng(png, info, converted, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, out);
    png_destroy_write_struct(&png, &info);
    return written && !out.empty();
}

bool ImageReference::SaveAsPNG(const char* path) const
{
    std::vector<uint8_t> bytes;
    // Nothing is written to the path when the image has no pixels or encoding fails.
    if (!ConvertImageToPNGBuffer(*this, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), static_cast<int>(bytes.size()), path);
}
