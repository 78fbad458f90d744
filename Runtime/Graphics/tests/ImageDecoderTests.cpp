/*
 * Tests the loading of JPEG and PNG bytes into a Texture2D and the writing of images as PNG. The
 * source files are made in memory with libjpeg and libpng directly, so the expected pixels do not
 * come from the code under test; some are then cut short or given other sides in their headers.
 * The fixture supplies a new recording device and texture per test, and results are read from the
 * texture's pixel buffer, whose row 0 is the bottom of the picture. Refusal tests also check that
 * the texture kept what it had. The cases with very large images run in a child process, which
 * reports through its exit code.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include "Runtime/Graphics/ImageDecoder.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/tests/RecordingGfxDevice.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "tests/fixtures/LogCapture.h"
#include "tests/fixtures/ResourceBound.h"

namespace
{
struct PngWriteTarget { std::vector<uint8_t> bytes; };

// libpng calls this for successive pieces of output, so the pieces are appended; the target is the
// pointer given to png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* target = static_cast<PngWriteTarget*>(png_get_io_ptr(png));
    target->bytes.insert(target->bytes.end(), data, data + length);
}

// A PNG made with libpng directly: rows top first, each row's bytes as given.
std::vector<uint8_t> MakePng(int width, int height, int bitDepth, int colorType, const std::vector<std::vector<uint8_t>>& rows,
                             const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& transparency = {})
{
    PngWriteTarget target;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point. The empty vector then marks the
    // failure, which several tests check before they use the bytes.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &target, &AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette and the transparency have to be in the info structure before png_write_info,
    // which writes their chunks ahead of the pixel data.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    png_write_info(png, info);
    // libpng is told no row length, so a row must hold at least the bytes that the width, bit
    // depth and colour type call for.
    for (const std::vector<uint8_t>& row : rows)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return target.bytes;
}

struct DecodedPng
{
    int width = 0, height = 0, colorType = -1;
    std::vector<std::vector<uint8_t>> rows; // top first
};

// The source pair is the next unread byte and the number of bytes left, and both move with each
// call. A request for more than is left fails the test instead of reading past the end.
void ReadPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<std::pair<const uint8_t*, size_t>*>(png_get_io_ptr(png));
    ASSERT_LE(count, source->second);
    std::memcpy(out, source->first, count);
    source->first += count;
    source->second -= count;
}

// Reads a PNG back with libpng and asks for no conversions, so the rows keep the file's own
// channel order and bit depth. That lets a test see exactly what the encoder wrote.
DecodedPng ReadPng(const std::vector<uint8_t>& bytes)
{
    DecodedPng result;
    std::pair<const uint8_t*, size_t> source(bytes.data(), bytes.size());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error lands here and gives a result with no rows and colour type -1, which matches
    // none of the expected types.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodedPng();
    }
    png_set_read_fn(png, &source, &ReadPngBytes);
    png_read_info(png, info);
    result.width = static_cast<int>(png_get_image_width(png, info));
    result.height = static_cast<int>(png_get_image_height(png, info));
    result.colorType = png_get_color_type(png, info);
    // The row size is known once png_read_info has read the header, so the rows are allocated
    // after it.
    result.rows.assign(result.height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
    for (std::vector<uint8_t>& row : result.rows)
        png_read_row(png, row.data(), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

// A baseline JPEG whose rows the filler writes, file rows first; fitted tables are Huffman
// tables made for the picture instead of the standard ones.
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, bool fittedTables,
                                const std::function<void(unsigned line, std::vector<uint8_t>& row)>& fill)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager goes in before jpeg_create_compress, because that call can already report
    // errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // jpeg_set_defaults chooses its settings from in_color_space, so the colour space is set
    // before it. The quality and the Huffman choice come after it, or the defaults would overwrite
    // them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    info.optimize_coding = fittedTables ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * components);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and tells the filler
    // which line it is writing.
    while (info.next_scanline < info.image_height)
    {
        fill(info.next_scanline, row);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its size are final after jpeg_finish_compress. libjpeg leaves the buffer to
    // the caller, so it is copied and then released with free.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return bytes;
}

// One flat colour per half: top half (file rows first) red, bottom half blue.
std::vector<uint8_t> MakeJpeg(int width, int height, int components)
{
    return EncodeJpeg(width, height, components, false, [&](unsigned line, std::vector<uint8_t>& row) {
        // With an odd height the middle line belongs to the bottom half: of 5 lines, 0 and 1 are
        // top.
        const bool top = line < unsigned(height) / 2;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[x * components + c] = components == 1 ? (top ? 200 : 40) : (top ? (c == 0 ? 255 : 0) : (c == 2 ? 255 : 0));
    });
}

class ImageDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        m_Device = std::make_unique<RecordingGfxDevice>();
        m_Texture = NewTestObject<Texture2D>();
    }
    // The texture goes before the device, in the reverse order of SetUp, so that a device exists
    // for the whole life of the texture.
    void TearDown() override
    {
        DestroyOneObject(m_Texture);
        m_Device.reset();
    }

    // Points at a pixel of the largest image, with y counted from the bottom. In a 300-wide RGB24
    // texture Pixel(150, 190) is at byte (190 * 300 + 150) * 3 = 171450. The texture must still
    // have its pixel data, and the pointer is of no use after another load.
    const uint8_t* Pixel(int x, int y) const
    {
        const int bpp = GetBytesFromTextureFormat(m_Texture->GetTextureFormat());
        return m_Texture->GetRawImageData() + (static_cast<size_t>(y) * m_Texture->GetDataWidth() + x) * bpp;
    }

    std::unique_ptr<RecordingGfxDevice> m_Device;
    Texture2D* m_Texture = nullptr;
};
}

TEST_F(ImageDecoderTest, JpegBecomesRGB24WithTheFilesFirstRowOnTop)
{
    // The texture starts as a small ARGB32 one with mip maps. The checks then show that the load
    // replaces the size and the format but keeps the mip maps.
    ASSERT_TRUE(m_Texture->InitTexture(4, 4, kTexFormatARGB32, kTextureInitMipMap, 1));
    const std::vector<uint8_t> jpeg = MakeJpeg(300, 200, 3);
    ASSERT_TRUE(LoadMemoryImageIntoTexture(*m_Texture, jpeg.data(), jpeg.size(), false, false));
    EXPECT_EQ(300, m_Texture->GetDataWidth());
    EXPECT_EQ(200, m_Texture->GetDataHeight());
    EXPECT_EQ(kTexFormatRGB24, m_Texture->GetTextureFormat());
    EXPECT_TRUE(m_Texture->HasMipMap());
    const uint8_t* top = Pixel(150, 190);
    const uint8_t* bottom = Pixel(150, 10);
    EXPECT_GT(top[0], 240);
    EXPECT_LT(top[2], 15);
    EXPECT_LT(bottom[0], 15);
    EXPECT_GT(bottom[2], 240);
    // Not a power of two: the scaled and the padded copy.
    EXPECT_EQ(2u, m_Device->uploads.size());
}

TEST_F(ImageDecoderTest, GreyscaleJpegRepeatsItsValue)
{
    const std::vector<uint8_t> jpeg = MakeJpeg(16, 16, 1);
    ASSERT_TRUE(LoadJPGIntoTexture(*m_Texture, jpeg.data(), jpeg.size(), false, nullptr));
    const uint8_t* p = Pixel(3, 12);
    EXPECT_NEAR(200, p[0], 2);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[0], p[2]);
}

TEST_F(ImageDecoderTest, JpegCutOffInItsScanLoadsWithAWarning)
{
    const std::vector<uint8_t> whole = MakeJpeg(64, 64, 3);
    // Cut halfway through the entropy-coded data after the start-of-scan marker.
    size_t scan = 0;
    // The search finds the bytes 0xFF 0xDA. With the marker at byte 600 of 1000, the cut below
    // would keep the first 800.
    while (scan + 1 < whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA))
        ++scan;
    ASSERT_LT(scan + 1, whole.size());
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + scan + (whole.size() - scan) / 2);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadJPGIntoTexture(*m_Texture, cut.data(), cut.size(), false, nullptr));
    const std::string messages = testing::internal::GetCapturedStderr();
    // A truncated scan is a warning to libjpeg, not an error: it prints this message and fills in
    // the missing data, so the load succeeds at the full size.
    EXPECT_NE(messages.find("Premature end of JPEG file"), std::string::npos) << messages;
    EXPECT_EQ(64, m_Texture->GetDataWidth());
    // The rows that arrived (the file's first, the texture's top) keep their colour.
    EXPECT_GT(Pixel(32, 60)[0], 240);
}

TEST_F(ImageDecoderTest, PngKindsBecomeARGB32)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> png;
        uint8_t topLeft[4], bottomRight[4]; // alpha, red, green, blue
    };
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 0, 255}};
    // In the 1-bit case 0x80 sets the left pixel and 0x40 the right one, so both checked corners
    // are white. In the palette case both corners have index 0, which is red with alpha 128. The
    // 16-bit samples keep their high byte, so 0x1234 becomes 0x12. The rgba case moves alpha to
    // the front: 1, 2, 3, 4 becomes 4, 1, 2, 3.
    const Case cases[] = {
        {"grey", MakePng(2, 2, 8, PNG_COLOR_TYPE_GRAY, {{10, 20}, {30, 40}}), {255, 10, 10, 10}, {255, 40, 40, 40}},
        {"grey 1-bit", MakePng(2, 2, 1, PNG_COLOR_TYPE_GRAY, {{0x80}, {0x40}}), {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"palette with transparency", MakePng(2, 2, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}, {1, 0}}, palette, {128, 255}),
         {128, 255, 0, 0}, {128, 255, 0, 0}},
        {"rgb 16-bit", MakePng(1, 2, 16, PNG_COLOR_TYPE_RGB, {{0x12, 0x34, 0, 0, 0xFF, 0xFF}, {0, 0, 0xAB, 0xCD, 0, 0}}),
         {255, 0x12, 0, 0xFF}, {255, 0, 0xAB, 0}},
        {"rgba", MakePng(1, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, {{1, 2, 3, 4}, {5, 6, 7, 8}}), {4, 1, 2, 3}, {8, 5, 6, 7}},
    };
    for (const Case& c : cases)
    {
        ASSERT_FALSE(c.png.empty()) << c.name;
        ASSERT_TRUE(LoadPNGIntoTexture(*m_Texture, c.png.data(), c.png.size(), false, nullptr)) << c.name;
        EXPECT_EQ(kTexFormatARGB32, m_Texture->GetTextureFormat()) << c.name;
        // The cases differ in size and share one texture, so the corners are worked out from what
        // was just loaded. The top left pixel is in row h - 1 and the bottom right one in row 0.
        const int w = m_Texture->GetDataWidth(), h = m_Texture->GetDataHeight();
        EXPECT_EQ(std::vector<uint8_t>(c.topLeft, c.topLeft + 4), std::vector<uint8_t>(Pixel(0, h - 1), Pixel(0, h - 1) + 4)) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(c.bottomRight, c.bottomRight + 4), std::vector<uint8_t>(Pixel(w - 1, 0), Pixel(w - 1, 0) + 4)) << c.name;
    }
}

// Bytes that do not start as a JPEG does are not a JPEG's fault: the JPEG library is not asked,
// so it prints nothing ("Not a JPEG file: starts with 0x89 0x50" for every PNG loaded).
TEST_F(ImageDecoderTest, ImagesThatAreNoJpegLoadWithoutTheJpegLibrarysMessages)
{
    const std::vector<uint8_t> png = MakePng(2, 2, 8, PNG_COLOR_TYPE_GRAY, {{10, 20}, {30, 40}});
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', 'i', 'm', 'g', '!'};
    const std::vector<uint8_t> oneByte = {0xFF};
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>& bytes;
        int width;
    };
    // The PNG gives its own width of 2. The other two cannot be decoded and give the placeholder,
    // 8 pixels wide, for which the load still returns true.
    const Case cases[] = {{"a PNG", png, 2}, {"text", text, 8}, {"one 0xFF byte", oneByte, 8}};
    for (const Case& c : cases)
    {
        // libjpeg's standard error handler prints to stderr, so an empty capture shows that it had
        // nothing to report.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(LoadMemoryImageIntoTexture(*m_Texture, c.bytes.data(), c.bytes.size(), false, false)) << c.name;
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << c.name;
        EXPECT_EQ(c.width, m_Texture->GetDataWidth()) << c.name;
    }
}

TEST_F(ImageDecoderTest, UndecodableBytesGiveThePlaceholder)
{
    const uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    const uint8_t ten[10] = {'n', 'o', 't', ' ', 'a', 'n', 'i', 'm', 'g', '!'};
    std::vector<uint8_t> badPng = MakePng(4, 4, 8, PNG_COLOR_TYPE_GRAY, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(4, 9)));
    badPng.resize(40); // signature and a cut header
    for (const auto& bytes : {std::vector<uint8_t>(seven, seven + 7), std::vector<uint8_t>(ten, ten + 10), badPng})
    {
        ASSERT_TRUE(LoadMemoryImageIntoTexture(*m_Texture, bytes.data(), bytes.size(), false, false));
        ASSERT_EQ(8, m_Texture->GetDataWidth());
        EXPECT_EQ(kTexFormatRGB24, m_Texture->GetTextureFormat());
        // Four probes identify the red and white placeholder. Column 2 is white in the bottom row
        // and red in the top one, so they also settle which way up it lies.
        EXPECT_EQ((std::vector<uint8_t>{255, 0, 0}), std::vector<uint8_t>(Pixel(3, 0), Pixel(3, 0) + 3));
        EXPECT_EQ((std::vector<uint8_t>{255, 255, 255}), std::vector<uint8_t>(Pixel(2, 0), Pixel(2, 0) + 3));
        EXPECT_EQ((std::vector<uint8_t>{255, 0, 0}), std::vector<uint8_t>(Pixel(2, 7), Pixel(2, 7) + 3));
        EXPECT_EQ((std::vector<uint8_t>{255, 255, 255}), std::vector<uint8_t>(Pixel(3, 2), Pixel(3, 2) + 3));
    }
}

TEST_F(ImageDecoderTest, OversizedImagesAreRefusedBeforeAllocation)
{
    // A row of 10001 one-bit pixels takes (10001 + 7) / 8 = 1251 bytes, so the PNG itself is valid
    // and its width is what gets it refused.
    const std::vector<uint8_t> wide = MakePng(10001, 1, 1, PNG_COLOR_TYPE_GRAY, {std::vector<uint8_t>(1251, 0)});
    ASSERT_FALSE(wide.empty());
    // A known size and format beforehand let the checks after the refusal show that the texture
    // was left alone.
    ASSERT_TRUE(m_Texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    EXPECT_FALSE(LoadPNGIntoTexture(*m_Texture, wide.data(), wide.size(), false, nullptr));
    EXPECT_EQ(2, m_Texture->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, m_Texture->GetTextureFormat());
}

namespace
{
// Overwrites bytes that must already exist, highest byte first; width counts bytes, not bits. 9999
// is 0x270F, so with a width of 2 it is stored as 0x27, 0x0F.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// The JPEG's frame header claims other sides; its data stays what it was.
std::vector<uint8_t> JpegClaiming(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    // The bound keeps i + 8, the last byte of the width field, inside the file. The loop stops at
    // the first baseline frame header, 0xFF 0xC0.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
        {
            // The marker takes two bytes, the segment length two and the sample precision one,
            // which puts the height at offset 5. The width follows it at 7.
            PutBigEndian(jpeg, i + 5, height, 2);
            PutBigEndian(jpeg, i + 7, width, 2);
            break;
        }
    return jpeg;
}

// The PNG's header chunk claims other sides, with its checksum made right again.
std::vector<uint8_t> PngClaiming(std::vector<uint8_t> png, uint32_t width, uint32_t height)
{
    // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, so the width starts at
    // byte 16 and the height at 20.
    PutBigEndian(png, 16, width, 4);
    PutBigEndian(png, 20, height, 4);
    // The checksum covers the chunk's type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right after them at 29. It has to be computed after the new sides are in place.
    // Otherwise the PNG could be rejected for a bad checksum and the size check would not be what
    // is tested.
    PutBigEndian(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)), 4);
    return png;
}
}

// Lying images are refused from their headers, before anything is decoded or allocated for
// them: the refusal names them and the texture keeps its size, format, pixels and uploads.
TEST_F(ImageDecoderTest, ImagesThatClaimMoreThanTheyHoldAreRefused)
{
    std::vector<uint8_t> jpeg = JpegClaiming(MakeJpeg(64, 64, 3), 9999, 9999);
    // The length is fixed at 705 bytes because the expected message names that number.
    jpeg.resize(705);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"a 705-byte JPEG claiming 9999x9999", jpeg, "The JPEG image of 705 bytes declares 9999x9999 pixels, more than its bytes can hold"},
        {"a JPEG wider than a texture may be", JpegClaiming(MakeJpeg(64, 64, 3), 20000, 8), "declares 20000x8 pixels, larger than"},
        {"a small PNG claiming 9999x9999",
         PngClaiming(MakePng(8, 8, 8, PNG_COLOR_TYPE_GRAY, std::vector<std::vector<uint8_t>>(8, std::vector<uint8_t>(8, 7))), 9999, 9999),
         "The PNG image of"},
    };
    for (const Case& c : cases)
    {
        // The texture is set up again for each case, so one case cannot hide a change made by
        // another. The fill of 0x5A covers the 64 bytes of 4x4 ARGB32 pixels.
        ASSERT_TRUE(m_Texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1));
        std::memset(m_Texture->GetRawImageData(), 0x5A, 4 * 4 * 4);
        m_Texture->UpdateImageData();
        // The count is taken after the setup's own upload, so a later difference can come only
        // from the load.
        const size_t uploads = m_Device->uploads.size();
        LogCapture log;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(LoadMemoryImageIntoTexture(*m_Texture, c.bytes.data(), c.bytes.size(), false, false)) << c.name;
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(log.Contains(c.error)) << c.name << ": " << log.All();
        EXPECT_EQ(4, m_Texture->GetDataWidth()) << c.name;
        EXPECT_EQ(4, m_Texture->GetDataHeight()) << c.name;
        EXPECT_EQ(kTexFormatARGB32, m_Texture->GetTextureFormat()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(64, 0x5A), std::vector<uint8_t>(m_Texture->GetRawImageData(), m_Texture->GetRawImageData() + 64))
            << c.name;
        EXPECT_EQ(uploads, m_Device->uploads.size()) << c.name;
    }
}

namespace
{
// One grey level everywhere with Huffman tables fitted to it: two bits for each 8x8 block, so
// that the file holds more than a byte for every 1024 pixels and passes the file-size check.
std::vector<uint8_t> MakeFlatJpeg(int width, int height)
{
    // A picture of 10000x10000 has 1250 * 1250 blocks. At two bits each they take 390625 bytes,
    // which is why the test below allows this file 400000.
    return EncodeJpeg(width, height, 1, true, [](unsigned, std::vector<uint8_t>& row) { std::fill(row.begin(), row.end(), 128); });
}

// The rows are all zero and deflate very well: 10000 rows of 1250 bytes are 12.5 MB, yet the test
// below requires the file to fit in 13000 bytes.
std::vector<uint8_t> MakeOneBitPng(int width, int height)
{
    return MakePng(width, height, 1, PNG_COLOR_TYPE_GRAY,
                   std::vector<std::vector<uint8_t>>(height, std::vector<uint8_t>((width + 7) / 8, 0)));
}
}

// Valid images whose files are small but whose pixels and upload copies would take gigabytes
// and most of a minute are refused from their headers, by the bytes they would make; the
// refusal names the texture, which keeps what it had. Run under a time and memory bound.
TEST_F(ImageDecoderTest, SmallFilesThatWouldDecodeHugeAreRefusedByWhatTheyMake)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t mostFileBytes;
        const char* error;
    };
    // The expected numbers follow from the headers. 10000 * 10000 pixels take 400000000 bytes as
    // ARGB32 and 300000000 as RGB24. The third image is small once decoded, but its sides go up to
    // the next powers of two: 8192 * 4096 * 4 is 134217728 bytes, and the scaled and the padded
    // copy together make 268435456.
    const Case cases[] = {
        {"10000x10000 one-bit grey PNG", MakeOneBitPng(10000, 10000), 13000,
         "bytes for texture 'bitmap' declares 10000x10000 pixels, which decode to 400000000 bytes"},
        {"10000x10000 flat JPEG", MakeFlatJpeg(10000, 10000), 400000,
         "bytes for texture 'bitmap' declares 10000x10000 pixels, which decode to 300000000 bytes"},
        {"4097x2049 PNG: 34 MB of pixels, 268 MB of upload copies", MakeOneBitPng(4097, 2049), 13000,
         "declares 4097x2049 pixels, whose upload copies would take 268435456 bytes"},
    };
    for (const Case& c : cases)
    {
        // This checks the premise of the test: the files really are small for the pixels they
        // declare.
        ASSERT_LE(c.bytes.size(), c.mostFileBytes) << c.name;
        // EXPECT_EXIT runs the lambda in a child process, so its changes to the texture do not
        // reach the next case. A failed expectation in the child would not be counted by the
        // parent, so the checks are joined into one result: 0 when they hold, 1 when one fails, 2
        // when the setup fails.
        EXPECT_EXIT(RunWithinBounds(10, 512, [&] {
            m_Texture->SetName("bitmap");
            if (!m_Texture->InitTexture(4, 4, kTexFormatARGB32, 0, 1))
                return 2;
            LogCapture log;
            const bool loaded = LoadMemoryImageIntoTexture(*m_Texture, c.bytes.data(), c.bytes.size(), false, false);
            const bool named = log.Has(c.error, kError);
            // InitTexture alone uploads nothing here, so the list must still be empty after the
            // refusal.
            const bool kept = m_Texture->GetDataWidth() == 4 && m_Texture->GetTextureFormat() == kTexFormatARGB32 && m_Device->uploads.empty();
            // What the child writes to stderr is shown by gtest when the exit code is wrong, so
            // the log explains a missing message.
            if (!named)
                std::fprintf(stderr, "%s", log.All().c_str());
            return !loaded && named && kept ? 0 : 1;
        }), ::testing::ExitedWithCode(0), "") << c.name;
    }
}

// The largest images a device of the game takes still load, in bounded time and memory.
TEST_F(ImageDecoderTest, ImagesOfTheLargestDeviceTextureStillLoad)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int width, height;
        size_t uploads;
    };
    // The expected upload count depends on the sides: 4096 is a power of two and needs one upload,
    // while 4000x3000 needs the scaled and the padded copy.
    const Case cases[] = {
        {"4096x4096 PNG", MakeOneBitPng(4096, 4096), 4096, 4096, 1},
        {"4000x3000 JPEG", MakeJpeg(4000, 3000, 3), 4000, 3000, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EXIT(RunWithinBounds(20, 1024, [&] {
            LogCapture log;
            const bool loaded = LoadMemoryImageIntoTexture(*m_Texture, c.bytes.data(), c.bytes.size(), false, false);
            // The log has to be empty, so a load that succeeds with a warning also fails the case.
            return loaded && log.Empty() && m_Texture->GetDataWidth() == c.width && m_Texture->GetDataHeight() == c.height &&
                           m_Device->uploads.size() == c.uploads
                       ? 0
                       : 1;
        }), ::testing::ExitedWithCode(0), "") << c.name;
    }
}

TEST_F(ImageDecoderTest, NonReadableLoadKeepsOnlyTheDeviceCopy)
{
    const std::vector<uint8_t> png = MakePng(4, 4, 8, PNG_COLOR_TYPE_GRAY, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(4, 9)));
    // The last argument asks for a texture that is not readable, so its pixel data is released
    // once the upload is done.
    ASSERT_TRUE(LoadMemoryImageIntoTexture(*m_Texture, png.data(), png.size(), false, true));
    EXPECT_EQ(nullptr, m_Texture->GetRawImageData());
    EXPECT_TRUE(m_Texture->IsUploaded());
    const size_t uploads = m_Device->uploads.size();
    // With no pixel data left there is nothing to upload again, so a reload must neither add an
    // upload nor delete the device texture, the one remaining copy.
    Texture::ReloadAll();
    EXPECT_EQ(uploads, m_Device->uploads.size());
    EXPECT_TRUE(m_Device->deleted.empty());
}

TEST_F(ImageDecoderTest, PngEncodingWritesTopRowFirst)
{
    Image rgb565(1, 1, kTexFormatRGB565);
    // The pixel is 0xF800 with its low byte first: the five red bits are set and the others clear,
    // which becomes 255, 0, 0.
    rgb565.GetImageData()[0] = 0x00;
    rgb565.GetImageData()[1] = 0xF8;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ConvertImageToPNGBuffer(rgb565, bytes));
    DecodedPng decoded = ReadPng(bytes);
    EXPECT_EQ(PNG_COLOR_TYPE_RGB, decoded.colorType);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0}), decoded.rows[0]);

    Image argb(2, 2, kTexFormatARGB32);
    // The image stores its bottom row first and alpha before the colours, while the PNG has the
    // top row first and alpha last. So 128, 7, 8, 9 at the start of the second half becomes 7, 8,
    // 9, 128 at the start of the file's first row.
    const uint8_t pixels[16] = {255, 1, 2, 3, 255, 4, 5, 6, /* top row */ 128, 7, 8, 9, 64, 10, 11, 12};
    std::memcpy(argb.GetImageData(), pixels, 16);
    bytes.clear();
    ASSERT_TRUE(ConvertImageToPNGBuffer(argb, bytes));
    decoded = ReadPng(bytes);
    EXPECT_EQ(PNG_COLOR_TYPE_RGB_ALPHA, decoded.colorType);
    ASSERT_EQ(2, decoded.height);
    EXPECT_EQ((std::vector<uint8_t>{7, 8, 9, 128, 10, 11, 12, 64}), decoded.rows[0]);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}), decoded.rows[1]);

    // Round trip through the loader; and a view without pixels is refused.
    ASSERT_TRUE(LoadPNGIntoTexture(*m_Texture, bytes.data(), bytes.size(), false, nullptr));
    // The bytes still hold the PNG made from argb. Its top right pixel, at (1, 1) in the texture,
    // comes back as 64, 10, 11, 12 with alpha first again.
    EXPECT_EQ((std::vector<uint8_t>{64, 10, 11, 12}), std::vector<uint8_t>(Pixel(1, 1), Pixel(1, 1) + 4));
    bytes.clear();
    EXPECT_FALSE(ConvertImageToPNGBuffer(ImageReference(4, 4, 8, kTexFormatDXT1, nullptr), bytes));

    // The process ID in the name keeps test programs running at the same time from writing to one
    // file.
    const std::string path = (std::filesystem::temp_directory_path() / ("orvex-png-" + std::to_string(getpid()) + ".png")).string();
    ASSERT_TRUE(argb.SaveAsPNG(path.c_str()));
    // A PNG signature is 8 bytes long, so a larger file holds something beyond it.
    EXPECT_GT(std::filesystem::file_size(path), 8u);
    std::filesystem::remove(path);
}
