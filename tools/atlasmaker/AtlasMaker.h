#pragma once
// Packs small images into one atlas texture for the widget kit: transparent margins are
// trimmed away and kept as paddings, nine-slice borders become inner rectangles, and the
// records (in pixels, y down from the texture's top) are written as C# source that fills
// a UISpriteAtlas.

#include <string>
#include <vector>

#include "tools/moviewriter/MovieDescription.h"

namespace atlasmaker
{
using Image = moviewriter::Image;

struct AtlasImage
{
    std::string name;
    Image image;            // RGBA, top row first
    // Nine-slice borders in pixels of the whole image: left, right, top, bottom.
    int border[4] = { 0, 0, 0, 0 };
};

struct PixelRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

struct AtlasRecord
{
    std::string name;
    PixelRect outer;
    PixelRect inner;
    // The trimmed margins as fractions of the outer size.
    float padLeft = 0, padRight = 0, padTop = 0, padBottom = 0;
};

struct PackedAtlas
{
    Image texture;          // power-of-two sides, RGBA, top row first
    std::vector<AtlasRecord> records;   // in the order the images were given
};

// Empty space left between two packed images and at the texture's edges.
const int kAtlasSpacing = 2;

// False with the reason when a name is empty or given twice, an image is empty or a
// border does not fit its image, or the images do not fit a 4096-pixel texture.
bool PackAtlas(const std::vector<AtlasImage>& images, PackedAtlas& out, std::string& error);

// The C# class `className` with `Sprites()` (a new list of the records) and the texture's size.
std::string AtlasRecordsSource(const PackedAtlas& atlas, const std::string& className);

// "<name>=<file.png>" or "<name>=<file.png>@<left>,<right>,<top>,<bottom>".
bool ParseImageArgument(const std::string& argument, AtlasImage& image, std::string& error);
}
