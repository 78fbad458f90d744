// The atlas maker's readers under arbitrary bytes: an image argument (its borders and the
// PNG file it names) and the packing of images of any size, alpha and borders. Every
// packed record must lie inside the texture with its centre inside it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tools/atlasmaker/AtlasMaker.h"

using namespace atlasmaker;

namespace
{
// The process ID in the name keeps fuzzing processes that run side by side from overwriting each
// other's file. The name is built once and reused, so each input replaces the file of the one
// before.
std::string PngPath()
{
    static const std::string path = "/tmp/orvex-atlasmaker-fuzz-" + std::to_string(getpid()) + ".png";
    return path;
}

void ReadArgument(const uint8_t* data, size_t size)
{
    // The first byte chooses where the borders end and the PNG begins, and it stays part of the
    // data. With 10 bytes and a first byte of 25, 25 % 11 = 3: three bytes of borders, seven of
    // PNG. Either part may be empty.
    size_t split = size > 0 ? data[0] % (size + 1) : 0;
    std::string borders(reinterpret_cast<const char*>(data), split);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // argument reader opens it.
    std::ofstream(PngPath(), std::ios::binary).write(reinterpret_cast<const char*>(data) + split, std::streamsize(size - split));
    AtlasImage image;
    std::string error;
    if (ParseImageArgument("fuzz=" + PngPath() + "@" + borders, image, error) && image.image.width > 0)
        if (image.image.rgba.size() != size_t(image.image.width) * image.image.height * 4)
            std::abort();
}

void Pack(const uint8_t* data, size_t size)
{
    size_t at = 0;
    // Past the end of the input this gives zeros, so a short input still yields whole images.
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    std::vector<AtlasImage> images(next() % 5);
    for (size_t i = 0; i < images.size(); ++i)
    {
        AtlasImage& a = images[i];
        // Only three names for up to four images, so duplicates come up often.
        a.name = std::string(1, char('a' + (next() % 3)));
        a.image.width = next() % 40;
        a.image.height = next() % 40;
        // Borders run from -4 to 43 and image sides from 0 to 39, so negative and oversized
        // borders both occur.
        for (int& b : a.border)
            b = int(next() % 48) - 4;
        // The mask leaves alpha 0, 1, 128 or 129: fully clear pixels next to barely visible and
        // half opaque ones, which is where trimming has to decide.
        for (int p = 0; p < a.image.width * a.image.height; ++p)
            a.image.rgba.insert(a.image.rgba.end(), { 255, 255, 255, uint8_t(next() & 0x81) });
    }
    PackedAtlas atlas;
    std::string error;
    // A refusal is a valid answer to such input; only a packing reported as good is checked.
    if (!PackAtlas(images, atlas, error))
        return;
    const Image& t = atlas.texture;
    for (const AtlasRecord& r : atlas.records)
    {
        const PixelRect& o = r.outer;
        const PixelRect& n = r.inner;
        bool inside = o.x >= 0 && o.y >= 0 && o.width > 0 && o.height > 0 && o.x + o.width <= t.width && o.y + o.height <= t.height;
        bool innerInside = n.x >= o.x && n.y >= o.y && n.width >= 0 && n.height >= 0 && n.x + n.width <= o.x + o.width &&
                           n.y + n.height <= o.y + o.height;
        bool paddings = std::isfinite(r.padLeft) && std::isfinite(r.padRight) && std::isfinite(r.padTop) &&
                        std::isfinite(r.padBottom) && r.padLeft >= 0 && r.padRight >= 0 && r.padTop >= 0 && r.padBottom >= 0;
        if (!inside || !innerInside || !paddings)
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The lowest bit of the first byte picks the reader, and the rest of the input goes to it.
    if (data[0] & 1)
        ReadArgument(data + 1, size - 1);
    else
        Pack(data + 1, size - 1);
    return 0;
}
