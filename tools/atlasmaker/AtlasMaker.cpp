/*
 * Packs named sprites into one texture and writes the C# source that describes where each one
 * lies. Packing checks the input, trims transparent edges, sorts by height and tries growing
 * power-of-two widths until the shelves fit; then it copies the pixels and makes a record for each
 * sprite. Records hold the trimmed place, the inner rectangle inside the borders, and the trimmed
 * margins as fractions of the trimmed size. A separate parser turns a command-line argument into a
 * sprite with its pixels and borders.
 */
#include "tools/atlasmaker/AtlasMaker.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace atlasmaker
{
namespace
{
const int kLargestSide = 4096;

// The smallest rectangle holding every pixel that is not fully transparent; the whole
// image when every pixel is.
PixelRect OpaqueBounds(const Image& image)
{
    // Starts with inverted bounds, so the first visible pixel sets all four sides and a right of
    // -1 afterwards means none was found.
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.rgba[(size_t(y) * image.width + x) * 4 + 3] != 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return { 0, 0, image.width, image.height };
    return { left, top, right - left + 1, bottom - top + 1 };
}

// Stops at the first sprite that fails. The error must be empty on entry, since any text in it
// counts as a failure. Borders run left, right, top, bottom, and opposite ones may meet but not
// overlap: 6 and 4 fit a width of 10.
bool CheckImages(const std::vector<AtlasImage>& images, std::string& error)
{
    std::set<std::string> names;
    for (const AtlasImage& a : images)
    {
        if (a.name.empty())
            error = "a sprite has no name";
        else if (!names.insert(a.name).second)
            error = "the sprite name \"" + a.name + "\" is given twice";
        else if (a.image.width <= 0 || a.image.height <= 0 ||
                 a.image.rgba.size() != size_t(a.image.width) * a.image.height * 4)
            error = "the sprite \"" + a.name + "\" has no pixels";
        else if (std::min({ a.border[0], a.border[1], a.border[2], a.border[3] }) < 0 ||
                 a.border[0] + a.border[1] > a.image.width || a.border[2] + a.border[3] > a.image.height)
            error = "the borders of \"" + a.name + "\" do not fit its image";
        if (!error.empty())
            return false;
    }
    return true;
}

struct Placement
{
    // Sorting reorders the placements, so this leads back to the source image and its record.
    size_t index;
    PixelRect trimmed;      // in the source image
    int x = 0, y = 0;       // in the texture
};

// Shelves across a texture `width` wide, tallest images first; the height it needs.
int PlaceOnShelves(std::vector<Placement>& placements, int width)
{
    int x = kAtlasSpacing, y = kAtlasSpacing, shelf = 0;
    for (Placement& p : placements)
    {
        // Opens a new shelf below the tallest image of the current one when this image and the
        // spacing after it would cross the right edge.
        if (x + p.trimmed.width + kAtlasSpacing > width)
        {
            x = kAtlasSpacing;
            y += shelf + kAtlasSpacing;
            shelf = 0;
        }
        // Still too wide on an empty shelf. The result is above the largest side, so the caller
        // rejects this width.
        if (x + p.trimmed.width + kAtlasSpacing > width)
            return kLargestSide + 1;
        p.x = x;
        p.y = y;
        x += p.trimmed.width + kAtlasSpacing;
        shelf = std::max(shelf, p.trimmed.height);
    }
    return y + shelf + kAtlasSpacing;
}

int PowerOfTwoAtLeast(int value)
{
    int side = 1;
    while (side < value)
        side *= 2;
    return side;
}

// Example: an image 20 wide keeps 14 columns from x = 3. A left border of 5 loses the 3 trimmed
// columns and becomes 2, and so does a right border of 5. The inner width is then 14 - 2 - 2 = 10,
// and both side pads are 3/14.
AtlasRecord RecordFor(const AtlasImage& a, const Placement& p)
{
    const PixelRect& t = p.trimmed;
    AtlasRecord r;
    r.name = a.name;
    r.outer = { p.x, p.y, t.width, t.height };
    // The borders were given on the whole image: what trimming took off them is gone.
    int left = std::max(0, a.border[0] - t.x);
    int top = std::max(0, a.border[2] - t.y);
    int right = std::max(0, a.border[1] - (a.image.width - t.x - t.width));
    int bottom = std::max(0, a.border[3] - (a.image.height - t.y - t.height));
    // A border can reach past the visible pixels. Left and top are cut to the trimmed size, and
    // right and bottom to what remains, so the inner rectangle never gets a negative size.
    left = std::min(left, t.width);
    right = std::min(right, t.width - left);
    top = std::min(top, t.height);
    bottom = std::min(bottom, t.height - top);
    r.inner = { p.x + left, p.y + top, t.width - left - right, t.height - top - bottom };
    r.padLeft = float(t.x) / t.width;
    r.padRight = float(a.image.width - t.x - t.width) / t.width;
    r.padTop = float(t.y) / t.height;
    r.padBottom = float(a.image.height - t.y - t.height) / t.height;
    return r;
}

void Blit(const Image& source, const PixelRect& from, Image& target, int atX, int atY)
{
    for (int row = 0; row < from.height; ++row)
    {
        // Rows are found by each image's own width, four bytes a pixel; the size_t cast keeps the
        // product out of int range limits.
        auto begin = source.rgba.begin() + ((size_t(from.y) + row) * source.width + from.x) * 4;
        std::copy(begin, begin + size_t(from.width) * 4, target.rgba.begin() + ((size_t(atY) + row) * target.width + atX) * 4);
    }
}

std::string FloatLiteral(float value)
{
    char text[32];
    // Nine significant digits bring back the same float when read, and the suffix makes it a C#
    // float: 0.5 becomes 0.5f.
    std::snprintf(text, sizeof(text), "%.9gf", value);
    return text;
}

bool ToInt(const std::string& text, int& value)
{
    // Digits only, so signs and spaces are refused; six at most, so stoi cannot overflow.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return true;
}
}

bool PackAtlas(const std::vector<AtlasImage>& images, PackedAtlas& out, std::string& error)
{
    out = PackedAtlas();
    if (!CheckImages(images, error))
        return false;
    std::vector<Placement> placements;
    int widest = 1;
    for (size_t i = 0; i < images.size(); ++i)
    {
        placements.push_back({ i, OpaqueBounds(images[i].image) });
        // Counts spacing on both sides, so even the widest sprite fits a shelf at the first width
        // tried.
        widest = std::max(widest, placements.back().trimmed.width + 2 * kAtlasSpacing);
    }
    // Tall images first waste less shelf height. The stable sort keeps equal heights in input
    // order, so the same input gives the same atlas.
    std::stable_sort(placements.begin(), placements.end(),
                     [](const Placement& a, const Placement& b) { return a.trimmed.height > b.trimmed.height; });
    // The narrowest power-of-two width whose shelves are no taller than it is wide.
    int width = PowerOfTwoAtLeast(widest), height = 0;
    for (;; width *= 2)
    {
        if (width > kLargestSide)
        {
            error = "the sprites do not fit a texture of 4096 x 4096 pixels";
            return false;
        }
        // If the widest needs 70 pixels, the first width is 128. Shelves 200 tall round up to 256,
        // more than 128, so 256 is tried next; if they then need 100, the texture is 256 x 128.
        height = PowerOfTwoAtLeast(PlaceOnShelves(placements, width));
        if (height <= width)
            break;
    }
    out.texture.width = width;
    out.texture.height = height;
    // Zero bytes leave the spacing and unused areas fully transparent.
    out.texture.rgba.assign(size_t(width) * height * 4, 0);
    out.records.resize(images.size());
    for (const Placement& p : placements)
    {
        Blit(images[p.index].image, p.trimmed, out.texture, p.x, p.y);
        // Stored by input index, so the records follow the caller's order and not the packing
        // order.
        out.records[p.index] = RecordFor(images[p.index], p);
    }
    return true;
}

std::string AtlasRecordsSource(const PackedAtlas& atlas, const std::string& className)
{
    std::ostringstream s;
    s << "// Written by the atlas maker: the sprite records of its texture (pixels, y down from the top).\n"
      << "using System.Collections.Generic;\nusing OrvexEngine;\n\n"
      << "public static class " << className << "\n{\n"
      << "\tpublic const int textureWidth = " << atlas.texture.width << ";\n"
      << "\tpublic const int textureHeight = " << atlas.texture.height << ";\n\n"
      << "\tpublic static List<UIAtlasSprite> Sprites()\n\t{\n"
      << "\t\tList<UIAtlasSprite> list = new List<UIAtlasSprite>();\n";
    // Names go into the string literals unescaped, which is why ParseImageArgument refuses quotes,
    // backslashes and line breaks.
    for (const AtlasRecord& r : atlas.records)
        s << "\t\tlist.Add(Record(\"" << r.name << "\", new Rect(" << r.outer.x << ", " << r.outer.y << ", " << r.outer.width
          << ", " << r.outer.height << "), new Rect(" << r.inner.x << ", " << r.inner.y << ", " << r.inner.width << ", "
          << r.inner.height << "), " << FloatLiteral(r.padLeft) << ", " << FloatLiteral(r.padRight) << ", "
          << FloatLiteral(r.padTop) << ", " << FloatLiteral(r.padBottom) << "));\n";
    s << "\t\treturn list;\n\t}\n\n"
      << "\tstatic UIAtlasSprite Record(string name, Rect outer, Rect inner, float left, float right, float top, float bottom)\n"
      << "\t{\n\t\tUIAtlasSprite r = new UIAtlasSprite();\n"
      << "\t\tr.name = name;\n\t\tr.outer = outer;\n\t\tr.inner = inner;\n"
      << "\t\tr.padLeft = left;\n\t\tr.padRight = right;\n\t\tr.padTop = top;\n\t\tr.padBottom = bottom;\n"
      << "\t\treturn r;\n\t}\n}\n";
    return s.str();
}

bool ParseImageArgument(const std::string& argument, AtlasImage& image, std::string& error)
{
    image = AtlasImage();
    // The first equals sign ends the name, so the path may contain more of them.
    size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0)
    {
        error = "expected <name>=<file.png>[@left,right,top,bottom]: " + argument;
        return false;
    }
    image.name = argument.substr(0, equals);
    if (image.name.find_first_of("\"\\\n") != std::string::npos)
    {
        error = "a sprite name holds a quote, a backslash or a line break: " + image.name;
        return false;
    }
    std::string path = argument.substr(equals + 1);
    size_t at = path.rfind('@');
    if (at != std::string::npos)
    {
        std::stringstream borders(path.substr(at + 1));
        path = path.substr(0, at);
        std::string word;
        int count = 0;
        // A bad word or a fifth one sets count to 5, which stays above 4, so nothing is written
        // past the four borders and the check below fails. Fewer than four words fail it too.
        while (std::getline(borders, word, ','))
            if (count >= 4 || !ToInt(word, image.border[count++]))
                count = 5;
        if (count != 4)
        {
            error = "the borders of \"" + image.name + "\" are not four whole numbers";
            return false;
        }
    }
    if (!moviewriter::DecodePng(path, image.image))
    {
        error = "cannot read the PNG file " + path;
        return false;
    }
    return true;
}
}
