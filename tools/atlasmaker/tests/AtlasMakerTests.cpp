/*
 * Checks the packing, the reading of image arguments and the finished tool against small images
 * made in memory. Block draws an opaque rectangle on clear pixels and Sprite adds a name and
 * borders; the packing tests give these to PackAtlas and compare the records and pixels that come
 * back. Tests that need files write PNGs into a TempFolder, which goes away with the test. The
 * end-to-end test runs the tool through the shell and reads its output back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "tools/atlasmaker/AtlasMaker.h"

using namespace atlasmaker;
namespace fs = std::filesystem;

namespace
{
struct Rgba
{
    uint8_t r, g, b, a;
};

// Clear means zero in all four channels, and Same compares all four, so coloured pixels with zero
// alpha would not pass as clear.
const Rgba kClear = { 0, 0, 0, 0 };
const Rgba kRed = { 255, 0, 0, 255 };
const Rgba kGreen = { 0, 255, 0, 255 };
const Rgba kBlue = { 0, 0, 255, 255 };

// An image of `w` x `h` clear pixels with an opaque block of `colour` at (x, y).
Image Block(int w, int h, int x, int y, int bw, int bh, Rgba colour)
{
    Image image;
    image.width = w;
    image.height = h;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
        {
            bool inside = column >= x && column < x + bw && row >= y && row < y + bh;
            Rgba p = inside ? colour : kClear;
            image.rgba.insert(image.rgba.end(), { p.r, p.g, p.b, p.a });
        }
    return image;
}

// The borders follow the order of AtlasImage::border: left, right, top, bottom.
AtlasImage Sprite(const std::string& name, Image image, int left = 0, int right = 0, int top = 0, int bottom = 0)
{
    AtlasImage a;
    a.name = name;
    a.image = std::move(image);
    a.border[0] = left;
    a.border[1] = right;
    a.border[2] = top;
    a.border[3] = bottom;
    return a;
}

// Reads four bytes at (y * width + x) * 4: in a texture 64 wide, pixel (2, 3) starts at byte 776.
// There is no bounds check, so callers must stay inside the image.
Rgba At(const Image& image, int x, int y)
{
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}

bool Same(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Two rectangles overlap when, on both axes, each starts before the other's end moved out by
// `spacing`. A gap smaller than `spacing` counts as overlap, an equal gap does not: with 1,
// touching rectangles overlap and rectangles one pixel apart do not.
bool Overlap(const PixelRect& a, const PixelRect& b, int spacing)
{
    return a.x < b.x + b.width + spacing && b.x < a.x + a.width + spacing && a.y < b.y + b.height + spacing &&
           b.y < a.y + a.height + spacing;
}

// The folder is named by the process alone, so two of these alive in one process would share it
// and the first to go would delete the other's files. Keep one per test.
class TempFolder
{
public:
    TempFolder() : path(fs::temp_directory_path() / ("orvex-atlasmaker-" + std::to_string(getpid()))) { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

// A failed assertion returns from this helper only; the calling test is marked as failed but runs
// on.
void WritePng(const std::string& path, const Image& image)
{
    ASSERT_TRUE(moviewriter::WriteFile(path, moviewriter::EncodePng(image)));
}
}

// Three sprites: a solid one, one with clear margins (3 left, 5 right, 5 top, 7 bottom round
// a 12 x 8 block) and a 32 x 32 frame with 8-pixel borders, of which the trimmed one has
// lost 2 pixels on the left to trimming.
TEST(AtlasMaker, PacksTrimmedImagesWithTheirBordersAndPaddings)
{
    std::vector<AtlasImage> images = {
        Sprite("solid", Block(10, 6, 0, 0, 10, 6, kRed)),
        Sprite("trimmed", Block(20, 20, 3, 5, 12, 8, kGreen), 5, 2, 6, 0),
        Sprite("frame", Block(32, 32, 0, 0, 32, 32, kBlue), 8, 8, 8, 8),
    };
    PackedAtlas atlas;
    std::string error;
    ASSERT_TRUE(PackAtlas(images, atlas, error)) << error;
    const Image& t = atlas.texture;
    // The frame needs 32 + 2 * 2 = 36 pixels a side with its spacing, so 64 is the smallest power
    // of two that holds it.
    EXPECT_EQ(64, t.width);
    EXPECT_EQ(64, t.height);
    // Asserted, not expected, because the loop below indexes three records.
    ASSERT_EQ(3u, atlas.records.size());

    struct Expected
    {
        const char* name;
        int width, height;
        int innerLeft, innerRight, innerTop, innerBottom;   // inset of the inner rectangle
        float padLeft, padRight, padTop, padBottom;
        Rgba colour;
    };
    const Expected expected[] = {
        { "solid", 10, 6, 0, 0, 0, 0, 0, 0, 0, 0, kRed },
        // Border 5 on the left lost 3 to the trim, border 2 on the right all of it (5 trimmed),
        // border 6 at the top 5 of it.
        { "trimmed", 12, 8, 2, 0, 1, 0, 3.0F / 12, 5.0F / 12, 5.0F / 8, 7.0F / 8, kGreen },
        { "frame", 32, 32, 8, 8, 8, 8, 0, 0, 0, 0, kBlue },
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const Expected& e = expected[i];
        const AtlasRecord& r = atlas.records[i];
        SCOPED_TRACE(e.name);
        // One side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(e.name, r.name);
        EXPECT_EQ(e.width, r.outer.width);
        EXPECT_EQ(e.height, r.outer.height);
        // The inner rectangle is in texture coordinates, so it moves with the outer one. For
        // "trimmed" it starts 2 right of and 1 below the outer corner and measures 12 - 2 - 0 = 10
        // by 8 - 1 - 0 = 7.
        EXPECT_EQ(r.outer.x + e.innerLeft, r.inner.x);
        EXPECT_EQ(r.outer.y + e.innerTop, r.inner.y);
        EXPECT_EQ(e.width - e.innerLeft - e.innerRight, r.inner.width);
        EXPECT_EQ(e.height - e.innerTop - e.innerBottom, r.inner.height);
        EXPECT_FLOAT_EQ(e.padLeft, r.padLeft);
        EXPECT_FLOAT_EQ(e.padRight, r.padRight);
        EXPECT_FLOAT_EQ(e.padTop, r.padTop);
        EXPECT_FLOAT_EQ(e.padBottom, r.padBottom);
        // Inside the texture, at least the spacing from its edges and from every other sprite.
        EXPECT_GE(r.outer.x, kAtlasSpacing);
        EXPECT_GE(r.outer.y, kAtlasSpacing);
        EXPECT_LE(r.outer.x + r.outer.width + kAtlasSpacing, t.width);
        EXPECT_LE(r.outer.y + r.outer.height + kAtlasSpacing, t.height);
        // Looking only at earlier records compares each pair once.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(r.outer, atlas.records[j].outer, kAtlasSpacing - 1)) << atlas.records[j].name;
        // Its pixels all in its colour, the ring round it clear.
        for (int y = r.outer.y - 1; y <= r.outer.y + r.outer.height; ++y)
            for (int x = r.outer.x - 1; x <= r.outer.x + r.outer.width; ++x)
            {
                bool inside = x >= r.outer.x && x < r.outer.x + r.outer.width && y >= r.outer.y && y < r.outer.y + r.outer.height;
                // Asserted so that the first wrong pixel ends the test instead of every pixel
                // adding a message. The ring is one pixel wide, within the two-pixel spacing, so
                // At stays inside the texture when the checks above hold.
                ASSERT_TRUE(Same(inside ? e.colour : kClear, At(t, x, y))) << x << ", " << y;
            }
    }
}

TEST(AtlasMaker, GrowsTheTextureAndKeepsFullyClearImagesWhole)
{
    std::vector<AtlasImage> images;
    // With its spacing a tile takes 32 pixels, and a shelf loses 2 more at the edge: (128 - 2) /
    // 32 gives 3 tiles, (256 - 2) / 32 gives 7. Twelve tiles then make four shelves, 2 + 4 * 32 =
    // 130 rows, or two, 2 + 2 * 32 = 66.
    for (int i = 0; i < 12; ++i)
        images.push_back(Sprite("tile" + std::to_string(i), Block(30, 30, 0, 0, 30, 30, kRed)));
    // A block of size 0 covers no pixel, so the whole image is clear and there is nothing to trim
    // down to. It is expected back at its full 5 x 7 with no paddings.
    images.push_back(Sprite("clear", Block(5, 7, 0, 0, 0, 0, kRed)));
    PackedAtlas atlas;
    std::string error;
    ASSERT_TRUE(PackAtlas(images, atlas, error)) << error;
    // Three 32-pixel cells a shelf 128 wide would need 130 rows; seven a shelf 256 wide need 66.
    EXPECT_EQ(256, atlas.texture.width);
    EXPECT_EQ(128, atlas.texture.height);
    const AtlasRecord& clear = atlas.records.back();
    EXPECT_EQ(5, clear.outer.width);
    EXPECT_EQ(7, clear.outer.height);
    EXPECT_FALSE(clear.padLeft || clear.padRight || clear.padTop || clear.padBottom);
}

TEST(AtlasMaker, RefusesWhatCannotBePacked)
{
    struct Case
    {
        std::vector<AtlasImage> images;
        const char* reason;
    };
    // The borders of "wide" take 3 + 2 = 5 of 4 pixels. "huge" is below the 4096 limit by itself,
    // but with the spacing at both edges it needs 4095 + 2 + 2 = 4099.
    const Case cases[] = {
        { { Sprite("", Block(4, 4, 0, 0, 4, 4, kRed)) }, "a sprite has no name" },
        { { Sprite("a", Block(4, 4, 0, 0, 4, 4, kRed)), Sprite("a", Block(2, 2, 0, 0, 2, 2, kRed)) },
          "the sprite name \"a\" is given twice" },
        { { Sprite("empty", Image()) }, "the sprite \"empty\" has no pixels" },
        { { Sprite("wide", Block(4, 4, 0, 0, 4, 4, kRed), 3, 2) }, "the borders of \"wide\" do not fit its image" },
        { { Sprite("negative", Block(4, 4, 0, 0, 4, 4, kRed), 0, 0, -1) }, "the borders of \"negative\" do not fit its image" },
        { { Sprite("huge", Block(4095, 1, 0, 0, 4095, 1, kRed)) }, "the sprites do not fit a texture of 4096 x 4096 pixels" },
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, so a message left from the case before cannot satisfy the
        // comparison.
        PackedAtlas atlas;
        std::string error;
        EXPECT_FALSE(PackAtlas(c.images, atlas, error)) << c.reason;
        // The whole message is compared, so a change of wording in PackAtlas has to be made here
        // too.
        EXPECT_EQ(c.reason, error);
    }
}

TEST(AtlasMaker, ReadsImageArgumentsWithOptionalBorders)
{
    TempFolder folder;
    const std::string png = folder.File("dot.png");
    WritePng(png, Block(6, 4, 1, 1, 4, 2, kGreen));
    struct Case
    {
        std::string argument;
        bool ok;
        int border[4];
    };
    // Borders must be exactly four whole numbers, none negative. The name may not be empty or hold
    // a quote, since it is written between quotes in the C# source. A PNG that does not exist is
    // refused as well.
    const Case cases[] = {
        { "dot=" + png, true, { 0, 0, 0, 0 } },
        { "dot=" + png + "@1,2,0,3", true, { 1, 2, 0, 3 } },
        { "dot=" + png + "@1,2,3", false, {} },
        { "dot=" + png + "@1,2,3,4,5", false, {} },
        { "dot=" + png + "@1,x,3,4", false, {} },
        { "dot=" + png + "@1,-2,3,4", false, {} },
        { "=" + png, false, {} },
        { "dot", false, {} },
        { "do\"t=" + png, false, {} },
        { "dot=" + folder.File("missing.png"), false, {} },
    };
    for (const Case& c : cases)
    {
        AtlasImage image;
        std::string error;
        EXPECT_EQ(c.ok, ParseImageArgument(c.argument, image, error)) << c.argument << ": " << error;
        if (!c.ok)
        {
            EXPECT_FALSE(error.empty()) << c.argument;
            continue;
        }
        EXPECT_EQ("dot", image.name);
        // The size is that of the whole image, although its opaque block is only 4 x 2: reading an
        // argument does not trim, packing does.
        EXPECT_EQ(6, image.image.width);
        EXPECT_EQ(4, image.image.height);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.border[i], image.border[i]) << c.argument;
    }
}

// The tool end to end: two PNG files in, the texture and the C# records out.
TEST(AtlasMaker, ToolWritesTheTextureAndTheRecordsSource)
{
    TempFolder folder;
    WritePng(folder.File("red.png"), Block(8, 8, 0, 0, 8, 8, kRed));
    WritePng(folder.File("ring.png"), Block(20, 10, 0, 0, 20, 10, kBlue));
    // The command goes through the shell without quotes, so neither the tool's path nor the
    // temporary folder may contain spaces.
    const std::string command = std::string(ORVEX_ATLASMAKER_PATH) + " " + folder.File("atlas.png") + " " +
                                folder.File("Records.cs") + " TestAtlasRecords red=" + folder.File("red.png") +
                                " ring=" + folder.File("ring.png") + "@4,4,2,2";
    ASSERT_EQ(0, std::system(command.c_str()));
    Image texture;
    ASSERT_TRUE(moviewriter::DecodePng(folder.File("atlas.png"), texture));
    // Side by side the sprites need 2 + 20 + 2 + 8 + 2 = 34 columns, too many for 32. On two
    // shelves they need 24 columns and 2 + 10 + 2 + 8 + 2 = 24 rows, which fit.
    EXPECT_EQ(32, texture.width);
    EXPECT_EQ(32, texture.height);
    std::ifstream in(folder.File("Records.cs"));
    std::stringstream source;
    source << in.rdbuf();
    const std::string text = source.str();
    // The taller sprite goes first; the other does not fit beside it and starts the next shelf.
    EXPECT_NE(std::string::npos, text.find("public static class TestAtlasRecords")) << text;
    EXPECT_NE(std::string::npos, text.find("public const int textureWidth = 32;")) << text;
    // "ring" lies at the first free corner, (2, 2). Its borders 4, 4, 2, 2 move the inner corner
    // to (6, 4) and leave 20 - 8 = 12 by 10 - 4 = 6.
    EXPECT_NE(std::string::npos, text.find("list.Add(Record(\"ring\", new Rect(2, 2, 20, 10), new Rect(6, 4, 12, 6), 0f, 0f, 0f, 0f));"))
        << text;
    // The second shelf starts below the first and its spacing: 2 + 10 + 2 = 14.
    EXPECT_NE(std::string::npos, text.find("list.Add(Record(\"red\", new Rect(2, 14, 8, 8)")) << text;
    EXPECT_LT(text.find("\"red\""), text.find("\"ring\"")) << "records keep the order of the arguments";

    // A left border of 9 does not fit the 8-pixel image, so the tool stops before it writes
    // anything. The expected message is kept out of the test's output.
    const std::string bad = std::string(ORVEX_ATLASMAKER_PATH) + " " + folder.File("x.png") + " " + folder.File("x.cs") +
                            " X red=" + folder.File("red.png") + "@9,0,0,0 2>/dev/null";
    EXPECT_NE(0, std::system(bad.c_str()));
    EXPECT_FALSE(fs::exists(folder.File("x.png")));
}
