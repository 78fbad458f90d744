/*
 * Converts images between raw pixels and PNG or JPEG, and writes byte files and generated tones to
 * disk. Pixels are RGBA, four bytes each, in rows without padding, so row r starts at r * width *
 * 4.
 */
#include "tools/moviewriter/MovieDescription.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include <jpeglib.h>
#include <png.h>
#include <sndfile.h>

namespace moviewriter
{
namespace
{
// libpng calls this with each finished piece of output; the target vector travels through its I/O
// pointer, set by png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushPng(png_structp) {}
}

std::vector<uint8_t> EncodePng(const Image& image)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports errors by jumping back here. The caller then
    // gets an empty vector, which is the only sign of failure.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendPng, FlushPng);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < image.height; ++row)
        png_write_row(png, const_cast<png_bytep>(&image.rgba[static_cast<size_t>(row) * image.width * 4]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate the memory and enlarge it as needed; the
    // caller has to free it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        const uint8_t* source = &image.rgba[static_cast<size_t>(cinfo.next_scanline) * image.width * 4];
        // JPEG has no alpha here, so four bytes become three and the fourth is dropped.
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = source[x * 4 + c];
        JSAMPROW rows[1] = { row.data() };
        // This call advances next_scanline, which ends the loop.
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The size is final only after jpeg_finish_compress, and the copy has to be made before the
    // buffer is freed.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

bool DecodePng(const std::string& path, Image& image)
{
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&decoded, path.c_str()))
        return false;
    // Must be set before the size is computed: PNG_IMAGE_SIZE depends on it, and it makes libpng
    // convert other pixel layouts to RGBA.
    decoded.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(decoded.width);
    image.height = static_cast<int>(decoded.height);
    image.rgba.resize(PNG_IMAGE_SIZE(decoded));
    bool ok = png_image_finish_read(&decoded, nullptr, image.rgba.data(), 0, nullptr) != 0;
    png_image_free(&decoded);
    return ok;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // If the file did not open, this write does nothing and the stream stays failed, so the return
    // value covers both cases.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A sine tone with a short fade at both ends, 16-bit mono at 44.1 kHz.
bool WriteSound(const std::string& path, const Sound& sound)
{
    const int rate = 44100;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(sound.seconds * rate);
    // The fade lasts 220 samples, about 5 ms, but at most a quarter of the tone: 441 samples give
    // a fade of 110. It avoids clicks at the ends.
    const sf_count_t fade = std::min<sf_count_t>(frames / 4, rate / 200);
    std::vector<float> samples(static_cast<size_t>(frames));
    for (sf_count_t i = 0; i < frames; ++i)
    {
        float envelope = 1.0f;
        if (fade > 0 && i < fade)
            envelope = float(i) / float(fade);
        else if (fade > 0 && frames - i < fade)
            envelope = float(frames - i) / float(fade);
        samples[static_cast<size_t>(i)] = 0.5f * envelope * std::sin(2.0 * M_PI * sound.hz * double(i) / rate);
    }
    bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    // sf_close comes first in the condition so that the file is closed even after a short write.
    return sf_close(file) == 0 && ok;
}
}
