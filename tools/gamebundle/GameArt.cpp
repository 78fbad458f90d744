/*
 * Draws a game's placeholder art in code and writes it to a folder: sprite atlases with their C#
 * records, movies, and plain tones for sounds. Small painters (Flat, FillRect, Framed, DrawNumber)
 * build the images, and colours come from a room, character or page number, so a picture can be
 * recognised by its colour and number. WriteGameArt drives it all in a fixed order: fonts, the
 * main atlas, loose images, resource atlases, then movies and sounds. The movies come after the
 * images because their descriptions name image files in that same folder.
 */
#include "tools/gamebundle/GameArt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "Runtime/Utilities/File.h"
#include "tools/atlasmaker/AtlasMaker.h"
#include "tools/defaultresources/KitFont.h"
#include "tools/moviewriter/MovieDescription.h"

namespace gameart
{
const char* const kAtlasTexture = "GameAtlas.png";
const char* const kAtlasRecords = "GameAtlasRecords.cs";
const char* const kFontRecords = "GameFontRecords.cs";
const char* const kSharedMovie = "shared";
const char* const kMusicFile = "music.wav";
const char* const kSparkleTexture = "sparkle.png";
const char* const kResourceAtlasRecords = "ResourceAtlasRecords.cs";
// The room or page number is appended to these prefixes, as in "Atlases/Door1". ResourceAtlases
// and ResourceAtlasNames both build names this way and have to agree.
const char* const kDoorAtlasPrefix = "Atlases/Door";
const char* const kFrameAtlasPrefix = "Atlases/Frame";
const char* const kNoticeAtlasPrefix = "Atlases/Notice";
const char* const kMenuAtlasPrefix = "Atlases/Menu";
const char* const kHelpAtlasPrefix = "Help/HelpPage";
const char* const kFrameSprite = "frame";
const char* const kNoticeCardSpritePrefix = "room_button_";
const char* const kMenuSprite = "menu";
const char* const kHelpSprite = "help_page";

namespace
{
using moviewriter::Image;

// The label font's pixel height; its digits also number the characters.
const int kFontPixels = 16;
// The numbers drawn large are rendered at their size: the hub's room cards and the doors.
const int kRoomNumberPixels = 56;
const int kDoorNumberPixels = 200;
// The card holds a digit rendered at kRoomNumberPixels, so the two sizes should change together.
const int kRoomCardSide = 80;
// A door's picture at the size it is drawn, half the screen.
const int kDoorWidth = 320;
const int kDoorHeight = 960;
const int kCrowdIconWidth = 30;
const int kCrowdIconHeight = 24;
// Half of this is also the offset that centres a character's picture in its clips, so the images
// and the room movies have to be written with the same value.
const int kCharacterSide = 40;
const int kPortraitSide = 64;
// Written by WriteGameArt and read again when the shared movie is built from its description.
const char* const kLockImage = "lock.png";

// Indexed by room - 1. The name serves both as the movie's name and as its folder under "rooms/".
const char* const kRoomNames[kRoomCount] = { "porch", "tatami", "attic", "kitchen", "greenhouse",
                                             "library", "bath", "rooftop", "moon" };

// Hue wraps at 1, which callers rely on: character 3 has hue 1.146 and gets the colour of 0.146.
// The hue must not be negative, since it picks the row of the table. Room 1 has hue 0, saturation
// 0.55 and value 0.85, which gives (217, 98, 98).
Rgb Hsv(float hue, float saturation, float value)
{
    float h = std::fmod(hue, 1.0f) * 6;
    int sector = static_cast<int>(h);
    float f = h - sector;
    float p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
    float rgb[6][3] = { { value, t, p }, { q, value, p }, { p, value, t }, { p, q, value }, { t, p, value }, { value, p, q } };
    const float* c = rgb[sector % 6];
    return { uint8_t(c[0] * 255 + 0.5f), uint8_t(c[1] * 255 + 0.5f), uint8_t(c[2] * 255 + 0.5f) };
}

// Six digits and the terminator need 7 of the 8 characters. The result goes after "flat=WxH:" in
// the movie descriptions.
std::string Hex(Rgb c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

Image Flat(int width, int height, Rgb colour, uint8_t alpha = 255)
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4)
    {
        image.rgba[i] = colour.r;
        image.rgba[i + 1] = colour.g;
        image.rgba[i + 2] = colour.b;
        image.rgba[i + 3] = alpha;
    }
    return image;
}

// Clips to the image, so callers may pass rectangles that hang over an edge. Pixels are replaced,
// alpha included, and not blended; this is how a hole can be cut with alpha 0.
void FillRect(Image& image, int x0, int y0, int width, int height, Rgb colour, uint8_t alpha = 255)
{
    for (int y = std::max(0, y0); y < std::min(image.height, y0 + height); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x0 + width); ++x)
        {
            uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = alpha;
        }
}

// A border of the thickness round the image's edge.
Image Framed(int width, int height, Rgb inside, Rgb border, int thickness, uint8_t insideAlpha = 255)
{
    // The whole image starts in the border colour and the inside is painted over it. An
    // insideAlpha of 0 leaves a hollow frame.
    Image image = Flat(width, height, border);
    FillRect(image, thickness, thickness, width - 2 * thickness, height - 2 * thickness, inside, insideAlpha);
    return image;
}

// The number in the font's glyphs, centred on the image, in the ink colour: each pixel inked
// where the glyph covers half of it or more, or, smoothed, mixed with the ground by its cover.
void DrawNumber(Image& image, const KitFont& font, int number, Rgb ink, bool smoothed = false)
{
    // Digits are looked up one by one, and one the font does not hold is dropped from both the
    // drawing and the width. The pointers stay good because the font is not changed while they are
    // used.
    const std::string text = std::to_string(number);
    std::vector<const KitFontGlyph*> glyphs;
    int width = 0;
    for (char c : text)
        for (const KitFontGlyph& g : font.glyphs)
            if (g.code == c)
            {
                glyphs.push_back(&g);
                width += g.advance;
            }
    // Centring goes by advances and line height, not by inked pixels. Two digits of advance 10 in
    // an image 40 wide start at x 10.
    int penX = (image.width - width) / 2;
    const int top = (image.height - font.lineHeight) / 2;
    for (const KitFontGlyph* g : glyphs)
    {
        for (int y = 0; y < g->height; ++y)
            for (int x = 0; x < g->width; ++x)
            {
                const uint8_t coverage = font.rgba[(size_t(g->y + y) * font.width + g->x + x) * 4 + 3];
                const int tx = penX + g->xOffset + x, ty = top + g->yOffset + y;
                // The bounds test lets a number larger than its image be cut off at the edges.
                if ((smoothed ? coverage == 0 : coverage < 128) || tx < 0 || ty < 0 || tx >= image.width || ty >= image.height)
                    continue;
                uint8_t* p = &image.rgba[(size_t(ty) * image.width + tx) * 4];
                const int a = smoothed ? coverage : 255;
                // Adding 127 before dividing by 255 rounds to the nearest value. Ink 250 over
                // ground 100 at coverage 128 gives (32000 + 12700 + 127) / 255 = 175.
                p[0] = uint8_t((ink.r * a + p[0] * (255 - a) + 127) / 255);
                p[1] = uint8_t((ink.g * a + p[1] * (255 - a) + 127) / 255);
                p[2] = uint8_t((ink.b * a + p[2] * (255 - a) + 127) / 255);
                // An inked pixel becomes opaque even on a clear ground; DrawBigNumber finds the
                // inked pixels by this.
                p[3] = 255;
            }
        penX += g->advance;
    }
}

// Picks dark ink on light colours by a brightness weighted 3 : 6 : 1. Room 1's (217, 98, 98) gives
// 133, which is not above 140, so it gets light ink.
Rgb InkOn(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10 > 140 ? Rgb{ 20, 20, 20 } : Rgb{ 250, 250, 250 }; }

Image Numbered(int side, Rgb colour, int number, const KitFont& font, bool smoothed = false)
{
    Image image = Framed(side, side, colour, Darker(colour), 2);
    DrawNumber(image, font, number, InkOn(colour), smoothed);
    return image;
}

atlasmaker::AtlasImage Sprite(const std::string& name, Image image, int border = 0)
{
    atlasmaker::AtlasImage sprite;
    sprite.name = name;
    sprite.image = std::move(image);
    for (int& b : sprite.border)
        b = border;
    return sprite;
}

// A grey shackle over a dark body with a yellow keyhole, on a clear ground.
Image Padlock()
{
    const Rgb grey{ 150, 150, 150 }, dark{ 60, 60, 60 };
    Image lock = Flat(32, 40, dark, 0);
    FillRect(lock, 8, 0, 16, 4, grey);
    FillRect(lock, 8, 0, 4, 18, grey);
    FillRect(lock, 20, 0, 4, 18, grey);
    // Painted after the shackle, so that the body covers the last two rows of its legs, y 16 and
    // 17.
    FillRect(lock, 0, 16, 32, 24, dark);
    FillRect(lock, 14, 24, 4, 8, kKeyholeColour);
    return lock;
}

// Works pixel by pixel through FillRect, so a disc that reaches past the edge is clipped too.
void FillDisc(Image& image, int cx, int cy, int radius, Rgb colour)
{
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                FillRect(image, x, y, 1, 1, colour);
}

// The crowd icon, 30 x 24 pixels: `count` people side by side (a head over a body) in the
// colour with a dark outline, on a clear ground; tinted black it shows them in black.
Image Crowd(int count, Rgb colour)
{
    const Rgb outline{ 40, 40, 40 };
    const int width = kCrowdIconWidth, height = kCrowdIconHeight;
    // A single figure is drawn larger; two or three use the small size so that they fit side by
    // side in the same 30 pixels.
    const int head = count == 1 ? 5 : 3, half = count == 1 ? 6 : 3;
    // The head's centre lies 2 below its radius, which leaves room for the outline above it. The
    // body ends at row 21, so its outline ends at row 23, the last one.
    const int headY = head + 2, bodyTop = headY + head + 2, bodyBottom = height - 3;
    Image icon = Flat(width, height, outline, 0);
    // Outlines first, two pixels wider all round, then the fills.
    for (int grow : { 2, 0 })
        for (int i = 0; i < count; ++i)
        {
            // Centres the figures in equal shares of the width: three stand at 5, 15 and 25. Since
            // outlines are drawn for the whole group before any fill, one figure's outline cannot
            // cover a neighbour's body.
            const int cx = (2 * i + 1) * width / (2 * count);
            const Rgb c = grow ? outline : colour;
            FillDisc(icon, cx, headY, head + grow, c);
            FillRect(icon, cx - half - grow, bodyTop - grow, 2 * (half + grow) + 1, bodyBottom - bodyTop + 1 + 2 * grow, c);
        }
    return icon;
}

// A four-pointed star in the sparkle colour on a clear ground.
Image Sparkle()
{
    const int side = 32, middle = side / 2;
    // The ground already has the star's colour at alpha 0, so only alpha has to be set, and
    // filtering at the edges keeps the hue.
    Image star = Flat(side, side, kSparkleColour, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int dx = std::abs(x - middle), dy = std::abs(y - middle);
            // The product bends the sides inwards and the sum limits the points. On the diagonal,
            // 3 x 3 = 9 is inside and 4 x 4 = 16 is outside, while along an axis the star reaches
            // out to 16.
            if (dx * dy <= 12 && dx + dy <= middle)
                star.rgba[(size_t(y) * side + x) * 4 + 3] = 255;
        }
    return star;
}

// The kit's sprites of every screen.
std::vector<atlasmaker::AtlasImage> KitSprites(const KitFont& font, const KitFont& bigFont)
{
    const Rgb white{ 255, 255, 255 }, grey{ 150, 150, 150 }, dark{ 60, 60, 60 };
    std::vector<atlasmaker::AtlasImage> sprites;
    sprites.push_back(Sprite("white", Flat(8, 8, white), 2));
    // Where a framed sprite here has a border, it is wider than the frame's thickness (6 against
    // 4), so the whole frame lies within the border.
    sprites.push_back(Sprite("panel", Framed(24, 24, white, grey, 4), 6));
    sprites.push_back(Sprite("button", Framed(32, 32, Rgb{ 235, 235, 235 }, dark, 4), 8));
    sprites.push_back(Sprite("silhouette", Flat(kPortraitSide, kPortraitSide, Rgb{ 0, 0, 0 })));
    sprites.push_back(Sprite("lock", Padlock()));
    sprites.push_back(Sprite("coin", Framed(24, 24, Rgb{ 250, 210, 40 }, Rgb{ 180, 130, 0 }, 3)));
    sprites.push_back(Sprite("star", Framed(24, 24, Rgb{ 250, 140, 40 }, Rgb{ 170, 70, 0 }, 3)));
    sprites.push_back(Sprite("dot", Flat(12, 12, grey)));
    sprites.push_back(Sprite("dot_on", Flat(12, 12, white)));
    sprites.push_back(Sprite("tab", Framed(32, 32, Rgb{ 200, 200, 200 }, dark, 3), 6));
    sprites.push_back(Sprite("tab_on", Framed(32, 32, Rgb{ 255, 230, 120 }, dark, 3), 6));
    for (const char* tab : { "rooms", "book", "options" })
    {
        sprites.push_back(Sprite(std::string("tab_") + tab + "_off", Framed(110, 70, Rgb{ 190, 190, 200 }, dark, 4)));
        sprites.push_back(Sprite(std::string("tab_") + tab + "_on", Framed(110, 70, Rgb{ 255, 220, 90 }, dark, 4)));
    }
    // The guide's pointer: an arrow pointing down, outlined so that it shows on any colour.
    Image pointer = Flat(48, 64, dark, 0);
    FillRect(pointer, 14, 0, 20, 34, Rgb{ 40, 40, 40 });
    FillRect(pointer, 17, 0, 14, 34, Rgb{ 255, 200, 30 });
    for (int row = 0; row < 30; ++row)
    {
        // The head narrows from 48 pixels at row 0 to 2 at row 29, which falls on y 63, the last
        // row of the image.
        const int half = 24 - row * 24 / 30;
        FillRect(pointer, 24 - half, 34 + row, 2 * half, 1, Rgb{ 255, 200, 30 });
    }
    sprites.push_back(Sprite("guide_pointer", pointer));
    sprites.push_back(Sprite("food_image", Framed(90, 70, Rgb{ 240, 160, 80 }, dark, 3)));
    sprites.push_back(Sprite("food_image_special", Framed(100, 80, Rgb{ 250, 120, 200 }, dark, 3)));
    for (int room = 1; room <= kRoomCount; ++room)
    {
        const Rgb c = RoomColour(room);
        const std::string n = std::to_string(room);
        sprites.push_back(Sprite("room_picture_" + n, Framed(32, 48, c, Darker(c), 4), 6));
        // Uses the large digits, smoothed, because the card is shown big; the book titles and
        // portraits below use the label font with hard edges.
        sprites.push_back(Sprite("room_button_" + n, Numbered(kRoomCardSide, c, room, bigFont, true)));
    }
    for (int room = 1; room <= kRoomCount; ++room)
    {
        const Rgb c = RoomColour(room);
        const std::string n = std::to_string(room);
        sprites.push_back(Sprite("book_frame_" + n, Framed(kBookFrameWidth, kBookFrameHeight, BookPageColour(room), c, 8)));
        sprites.push_back(Sprite("book_title_" + n, Numbered(40, c, room, font)));
    }
    for (int k = 1; k <= kCharacterCount; ++k)
        sprites.push_back(Sprite("portrait_" + std::to_string(k), Numbered(kPortraitSide, CharacterColour(k), k, font)));
    sprites.push_back(Sprite("mark", Framed(20, 20, Rgb{ 230, 40, 40 }, white, 2)));
    sprites.push_back(Sprite("crowd_a", Crowd(1, Rgb{ 120, 200, 120 })));
    sprites.push_back(Sprite("crowd_b", Crowd(2, Rgb{ 230, 200, 60 })));
    sprites.push_back(Sprite("crowd_c", Crowd(3, Rgb{ 230, 90, 60 })));
    sprites.push_back(Sprite("crowd_bar", Flat(60, 12, Rgb{ 90, 190, 90 })));
    sprites.push_back(Sprite("book_dot_on", Flat(12, 12, white)));
    sprites.push_back(Sprite("book_dot_off", Flat(12, 12, grey)));
    sprites.push_back(Sprite("new", Framed(24, 16, Rgb{ 230, 40, 40 }, white, 2)));
    sprites.push_back(Sprite("switch_sound_on", Framed(48, 48, Rgb{ 80, 200, 90 }, dark, 3)));
    sprites.push_back(Sprite("switch_sound_off", Framed(48, 48, grey, dark, 3)));
    sprites.push_back(Sprite("switch_music_on", Framed(48, 48, Rgb{ 80, 140, 220 }, dark, 3)));
    sprites.push_back(Sprite("switch_music_off", Framed(48, 48, grey, dark, 3)));
    for (int page = 1; page <= 6; ++page)
    {
        sprites.push_back(Sprite("help_dot_on_" + std::to_string(page), Flat(12, 12, white)));
        sprites.push_back(Sprite("help_dot_off_" + std::to_string(page), Flat(12, 12, grey)));
    }
    // The font's image goes in whole and unscaled, because the glyph records in GameFontRecords.cs
    // give positions counted from its own corner.
    Image glyphs;
    glyphs.width = font.width;
    glyphs.height = font.height;
    glyphs.rgba = font.rgba;
    sprites.push_back(Sprite("font", glyphs));
    return sprites;
}

// Numbers drawn larger: each glyph pixel becomes a square of `scale` pixels.
void DrawBigNumber(Image& image, const KitFont& font, int number, Rgb ink, int scale)
{
    // The number is first drawn at normal size on a clear canvas, then each inked pixel is
    // enlarged. A 96 x 128 card at scale 3 gets a canvas of 32 x 42, and the 2 rows left over put
    // the top at 1.
    Image small = Flat(image.width / scale, image.height / scale, Rgb{ 0, 0, 0 }, 0);
    DrawNumber(small, font, number, ink);
    const int left = (image.width - small.width * scale) / 2, top = (image.height - small.height * scale) / 2;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            if (small.rgba[(size_t(y) * small.width + x) * 4 + 3] != 0)
                FillRect(image, left + x * scale, top + y * scale, scale, scale, ink);
}

// A door panel at the size it is drawn: the room's colour in a darker border, the room's
// number in the middle.
Image DoorPicture(int room, const KitFont& font)
{
    const Rgb c = RoomColour(room);
    Image image = Framed(kDoorWidth, kDoorHeight, c, Darker(c), 6);
    // Drawn with digits rendered at the door's own size and smoothed, since enlarged pixels would
    // show as blocks.
    DrawNumber(image, font, room, Darker(c), true);
    return image;
}

// The page of the help: a light sheet with a band and the page number in the page's colour.
Image HelpPicture(int page, const KitFont& font)
{
    const Rgb c = HelpPageColour(page);
    Image image = Framed(140, 170, Rgb{ 245, 245, 240 }, c, 4);
    FillRect(image, 4, 4, 132, 40, c);
    // The number's ground matches the sheet's colour, so the copied square leaves no visible edge.
    Image number = Flat(60, 60, Rgb{ 245, 245, 240 });
    DrawBigNumber(number, font, page, c, 3);
    // Copies 60 x 60 pixels row by row to (40, 80). That centres them in the 140 wide page and
    // ends at row 139, inside its 170 rows. copy_n does no clipping, so new sizes must still fit.
    for (int y = 0; y < number.height; ++y)
        std::copy_n(&number.rgba[size_t(y) * number.width * 4], number.width * 4, &image.rgba[(size_t(y + 80) * image.width + 40) * 4]);
    return image;
}

// One atlas still to be packed: its resource name and the sprites that go in it.
struct ResourceAtlas
{
    std::string name;
    std::vector<atlasmaker::AtlasImage> sprites;
};

// Every room's door, frame, notice and menu atlases, and one atlas per help page.
std::vector<ResourceAtlas> ResourceAtlases(const KitFont& font, const KitFont& doorFont)
{
    std::vector<ResourceAtlas> atlases;
    for (int room = 1; room <= kRoomCount; ++room)
    {
        const Rgb c = RoomColour(room);
        const std::string n = std::to_string(room);
        atlases.push_back({ kDoorAtlasPrefix + n,
                            { Sprite("door_left_" + n, DoorPicture(room, doorFont), 8), Sprite("door_right_" + n, DoorPicture(room, doorFont), 8) } });
        // The inside has alpha 0, so only the frame shows. The sprite is called the same in each
        // room's atlas, and the atlas name alone tells the rooms apart; the menu and help sprites
        // work the same way.
        atlases.push_back({ kFrameAtlasPrefix + n, { Sprite(kFrameSprite, Framed(48, 48, c, Darker(c), 10, 0), 12) } });
        // The notice's card in the room's colour with its number, under the names the notice
        // scene's card sprites ask their atlas for.
        Image card = Framed(96, 128, c, Lighter(c), 5);
        DrawBigNumber(card, font, room, InkOn(c), 3);
        atlases.push_back({ kNoticeAtlasPrefix + n,
                            { Sprite(std::string(kNoticeCardSpritePrefix) + n, card),
                              Sprite("star", Framed(24, 24, Lighter(c), Darker(c), 3)), Sprite("white", Flat(8, 8, Rgb{ 255, 255, 255 }), 2) } });
        // The menu's band, drawn at its own size.
        Image band = Framed(kMenuBandWidth, kMenuBandHeight, c, Darker(c), 3);
        DrawBigNumber(band, font, room, InkOn(c), 2);
        atlases.push_back({ kMenuAtlasPrefix + n, { Sprite(kMenuSprite, band) } });
    }
    for (int page = 1; page <= kHelpPageCount; ++page)
        atlases.push_back({ kHelpAtlasPrefix + std::to_string(page), { Sprite(kHelpSprite, HelpPicture(page, font)) } });
    return atlases;
}

// Keeps letters and digits only, to make a C# class name: "Atlases/Door1" becomes
// "AtlasesDoor1Records". Atlas names that differ only in punctuation would give the same class.
std::string RecordsClassName(const std::string& atlas)
{
    std::string name;
    for (char c : atlas)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name + "Records";
}

// One class per atlas (the atlas maker's records without their file header) and a table of
// them by resource name.
std::string ResourceAtlasRecordsSource(const std::vector<std::pair<std::string, atlasmaker::PackedAtlas>>& atlases)
{
    std::ostringstream s;
    s << "// Written by the game's art tool: the records of the atlases stored as resources.\n"
      << "using System.Collections.Generic;\nusing OrvexEngine;\n\n"
      << "public static class ResourceAtlasRecords\n{\n\tpublic static readonly string[] Names = {\n";
    for (const auto& atlas : atlases)
        s << "\t\t\"" << atlas.first << "\",\n";
    // The generated lookup returns null for a name that is not in the table.
    s << "\t};\n\n\tpublic static List<UIAtlasSprite> Sprites(string name)\n\t{\n\t\tswitch (name)\n\t\t{\n";
    for (const auto& atlas : atlases)
        s << "\t\tcase \"" << atlas.first << "\": return " << RecordsClassName(atlas.first) << ".Sprites();\n";
    s << "\t\t}\n\t\treturn null;\n\t}\n}\n";
    for (const auto& atlas : atlases)
    {
        const std::string source = atlasmaker::AtlasRecordsSource(atlas.second, RecordsClassName(atlas.first));
        // The header is cut off because C# allows using directives only before the first type, and
        // this source already has its own. The text searched for must be present, since substr
        // throws when find returns npos.
        s << "\n" << source.substr(source.find("public static class"));
    }
    return s.str();
}

// Writes one "place" line with an unscaled matrix, so x and y are a plain offset of the picture.
std::string Place(int character, int depth, int x, int y, const std::string& extra = "")
{
    std::ostringstream line;
    line << "    place " << character << " " << depth << " matrix=1,0,0,1," << x << "," << y << extra << "\n";
    return line.str();
}

// A clip of two frames (so that a collected character's last frame is not its first) whose
// picture bobs by the step between them.
std::string TwoFrameSprite(int id, const std::string& name, int bitmap, int half, int step)
{
    // The picture is centred by moving it back by half its side, then moved by the step in the
    // second frame. With half 20 and step 3, y goes from -20 to -23; a step of 0 gives two equal
    // frames.
    std::ostringstream s;
    s << "sprite " << id << " " << name << "\n  frame\n" << Place(bitmap, 1, -half, -half)
      << "  frame\n" << Place(bitmap, 1, -half, -half - step) << "end\n";
    return s.str();
}

// Stretches the picture along x only. Decoration 3 draws the 32 wide item at scale 3, 96 pixels
// wide, and so needs a halfWidth of 48.
std::string ScaledSprite(int id, const std::string& name, int bitmap, int scale, int halfWidth, int halfHeight)
{
    std::ostringstream s;
    s << "sprite " << id << " " << name << "\n  frame\n    place " << bitmap << " 1 matrix=" << scale << ",0,0,1,"
      << -halfWidth << "," << -halfHeight << "\nend\n";
    return s.str();
}

// One room's movie: every character (a rare one may visit any room), and the room's own
// decorations, foods, effects, sparkles, table and visitor in shades of the room's colour.
std::string RoomMovieDescription(int room)
{
    const Rgb c = RoomColour(room);
    std::ostringstream d;
    // The character pictures take ids from 1 up to kCharacterCount, so that count has to stay
    // below 60 to keep clear of the fixed ids that follow.
    d << "movie " << kRoomNames[room - 1] << " version=7\ntexture atlas 512 512\n";
    for (int k = 1; k <= kCharacterCount; ++k)
        d << "bitmap " << k << " kelmar_" << k << " image=characters/kelmar_" << k << ".png texture=atlas\n";
    d << "bitmap 60 item flat=32x16:" << Hex(Darker(c)) << " texture=atlas\n"
      << "bitmap 61 plate flat=24x12:f0f0f0 texture=atlas\n"
      << "bitmap 62 visitor image=characters/visitor.png texture=atlas\n"
      << "bitmap 63 spark flat=6x6:ffff40 texture=atlas\n"
      << "bitmap 64 glow flat=10x10:" << Hex(c) << " texture=atlas\n"
      << "bitmap 65 table flat=120x40:" << Hex(kTableColour) << " texture=atlas\n";
    // Clips are numbered in the order they are written, starting at 100. Each character takes
    // three ids, so character 2 has 103 to 105, and inserting a clip shifts the ids after it.
    int id = 100;
    for (int k = 1; k <= kCharacterCount; ++k)
    {
        d << TwoFrameSprite(id++, "kelmar_stand_" + std::to_string(k), k, kCharacterSide / 2, 0);
        d << TwoFrameSprite(id++, "kelmar_walk_" + std::to_string(k), k, kCharacterSide / 2, 3);
        d << TwoFrameSprite(id++, "kelmar_run_" + std::to_string(k), k, kCharacterSide / 2, 6);
    }
    for (int n = 1; n <= 4; ++n)
        d << ScaledSprite(id++, "decoration_" + std::to_string(n), 60, n, 16 * n, 8);
    for (int n = 1; n <= 4; ++n)
    {
        // The labels mark frame 1 for the drop and frame 2 for idling. The three frames look
        // alike, with the 24 x 12 plate centred in each.
        d << "sprite " << id++ << " food_" << n << "\n  label drop 1\n  label idle 2\n";
        for (int f = 0; f < 3; ++f)
            d << "  frame\n" << Place(61, 1, -12, -6);
        d << "end\n";
    }
    for (int n = 1; n <= 4; ++n)
        d << TwoFrameSprite(id++, "effect_" + std::to_string(n), 64, 5, 2);
    for (const char* size : { "sparkle_small", "sparkle_medium", "sparkle_large" })
        d << TwoFrameSprite(id++, size, 63, 3, 1);
    d << TwoFrameSprite(id++, "visitor", 62, 15, 2);
    d << ScaledSprite(id++, "table", 65, 1, 60, 20);
    d << TwoFrameSprite(id++, "food_drop", 61, 12, 4);
    return d.str();
}

// The clips every scene may show: the fader's loading animation (a bar that grows over eight
// frames), the lock, the guide's pointers and the effects of notices.
std::string SharedMovieDescription()
{
    std::ostringstream d;
    d << "movie " << kSharedMovie << " version=7\ntexture atlas 256 256\n"
      << "bitmap 1 bar flat=8x8:" << Hex(kLoadingBarColour) << " texture=atlas\n"
      << "bitmap 2 lock image=" << kLockImage << " texture=atlas\n"
      << "bitmap 3 hand flat=20x28:ffd040 texture=atlas\n"
      << "bitmap 4 ring flat=32x32:ffffff texture=atlas\n"
      << "bitmap 5 burst flat=16x16:ffe060 texture=atlas\n"
      << "bitmap 6 confetti flat=40x40:" << Hex(kFinaleColour) << " texture=atlas\n";
    d << "sprite 100 loading\n";
    // The 8 pixel bar is scaled by the frame number and moved back by half its new width, so it
    // grows from the middle: frame 8 is 64 wide and starts at x -32.
    for (int f = 1; f <= 8; ++f)
        d << "  frame\n    place 1 1 matrix=" << f << ",0,0,1," << -4 * f << ",-4\n";
    d << "end\n";
    // The offset is half of the padlock's 32 x 40 pixels, so it must follow any change of size in
    // Padlock.
    d << "sprite 101 lock\n  label locked 1\n  frame\n" << Place(2, 1, -16, -20) << "  frame\n" << Place(2, 1, -16, -20) << "end\n";
    const char* pointers[] = { "guide_point", "guide_tap", "guide_drag", "guide_wave" };
    // These take ids 102 to 105, which is why the next clips are numbered from 106 by hand. The
    // step grows from 4 to 16, so each pointer moves by a different amount.
    for (int i = 0; i < 4; ++i)
        d << TwoFrameSprite(102 + i, pointers[i], 3, 14, 4 * (i + 1));
    d << TwoFrameSprite(106, "get_effect", 5, 8, 4);
    d << TwoFrameSprite(107, "notice_effect", 4, 16, 4);
    // The finale's movie, stopped at its parade label while it shakes in, then bobbing.
    d << "sprite 108 finale\n  label parade 1\n";
    // The three frames stand at y -20, -26 and -32.
    for (int f = 0; f < 3; ++f)
        d << "  frame\n" << Place(6, 1, -20, -20 - 6 * f);
    d << "end\n";
    return d.str();
}

// Replaces an existing file. If the path cannot be opened, the stream is already in a failed
// state, so the write does nothing and the result is false.
bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Each atlas's texture under its file name, and the records of all of them as one C# source.
bool WriteResourceAtlases(const std::string& folder, const KitFont& font, const KitFont& doorFont, std::string& error)
{
    if (!CreateFolderRecursive(folder + "/resource-atlases"))
    {
        error = "cannot make " + folder + "/resource-atlases";
        return false;
    }
    std::vector<std::pair<std::string, atlasmaker::PackedAtlas>> packed;
    for (const ResourceAtlas& atlas : ResourceAtlases(font, doorFont))
    {
        // The packed atlas is filled in place and kept, because the records source after the loop
        // needs them all together.
        packed.emplace_back(atlas.name, atlasmaker::PackedAtlas());
        if (!atlasmaker::PackAtlas(atlas.sprites, packed.back().second, error) ||
            !moviewriter::WriteFile(folder + "/" + ResourceAtlasFile(atlas.name), moviewriter::EncodePng(packed.back().second.texture)))
        {
            error = "cannot write the atlas " + atlas.name + (error.empty() ? "" : ": " + error);
            return false;
        }
    }
    if (!WriteText(folder + "/" + kResourceAtlasRecords, ResourceAtlasRecordsSource(packed)))
    {
        error = "cannot write " + std::string(kResourceAtlasRecords);
        return false;
    }
    return true;
}

// Builds the movie with the folder as its base, then writes the movie file and one PNG per texture
// into the subfolder. Images named in the description must exist by then.
bool WriteMovie(const std::string& folder, const std::string& subfolder, const std::string& description,
                const moviewriter::NameTable& names, std::string& error)
{
    moviewriter::MovieOutputs out;
    if (!moviewriter::BuildMovie(description, folder, names, out, error))
        return false;
    const std::string target = folder + "/" + subfolder;
    if (!CreateFolderRecursive(target))
    {
        error = "cannot make " + target;
        return false;
    }
    bool ok = moviewriter::WriteFile(target + "/" + out.name + ".bytes", moviewriter::WriteMovie(out.movie));
    // The write stands before "&& ok", so the remaining textures are still tried after one has
    // failed.
    for (const auto& atlas : out.atlases)
        ok = moviewriter::WriteFile(target + "/" + out.name + "_" + atlas.first + ".png", moviewriter::EncodePng(atlas.second)) && ok;
    if (!ok)
        error = "cannot write the movie " + out.name;
    return ok;
}
}

// Halves each channel: 217 becomes 108. Lighter goes halfway to white instead, so 217 becomes 236.
Rgb Darker(Rgb c) { return { uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2) }; }

Rgb Lighter(Rgb c) { return { uint8_t((c.r + 255) / 2), uint8_t((c.g + 255) / 2), uint8_t((c.b + 255) / 2) }; }

Rgb BookPageColour(int room) { return Darker(RoomColour(room)); }

// Rooms count from 1 and are spread evenly round the colour wheel at the same saturation and
// value.
Rgb RoomColour(int room) { return Hsv(float(room - 1) / kRoomCount, 0.55f, 0.85f); }

// Neighbouring numbers far apart on the colour wheel.
Rgb CharacterColour(int character) { return Hsv(float(character) * 0.381966f, 0.75f, 0.95f); }

// A number outside 1 to kRoomCount gives an empty string, not null.
const char* RoomName(int room) { return room >= 1 && room <= kRoomCount ? kRoomNames[room - 1] : ""; }

std::string SoundFile(int index) { return "sound_" + std::to_string(index) + ".wav"; }

Rgb HelpPageColour(int page) { return Hsv(0.08f + float(page - 1) / kHelpPageCount, 0.8f, 0.75f); }

// Lists the names in the same order in which ResourceAtlases builds the atlases. A new kind of
// atlas has to be added in both places.
std::vector<std::string> ResourceAtlasNames()
{
    std::vector<std::string> names;
    for (int room = 1; room <= kRoomCount; ++room)
        for (const char* prefix : { kDoorAtlasPrefix, kFrameAtlasPrefix, kNoticeAtlasPrefix, kMenuAtlasPrefix })
            names.push_back(prefix + std::to_string(room));
    for (int page = 1; page <= kHelpPageCount; ++page)
        names.push_back(kHelpAtlasPrefix + std::to_string(page));
    return names;
}

// Slashes become underscores so that the files lie in one folder: "Atlases/Door1" is stored as
// "resource-atlases/Atlases_Door1.png".
std::string ResourceAtlasFile(const std::string& name)
{
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '_');
    return "resource-atlases/" + file + ".png";
}

// Stops at the first stage that fails and returns false with a message; files written before that
// stay in the folder.
bool WriteGameArt(const std::string& folder, const std::string& movieNamesTable, std::string& error)
{
    KitFont font, roomFont, doorFont;
    if (!CreateFolderRecursive(folder + "/characters") || !RenderKitFont(DefaultKitFontFace(), kFontPixels, font, error) ||
        !RenderKitDigits(DefaultKitFontFace(), kRoomNumberPixels, roomFont, error) ||
        !RenderKitDigits(DefaultKitFontFace(), kDoorNumberPixels, doorFont, error))
    {
        // Making the folder sets no message of its own, unlike the font calls, so an empty error
        // here points to the folder.
        if (error.empty())
            error = "cannot make " + folder;
        return false;
    }
    atlasmaker::PackedAtlas atlas;
    if (!atlasmaker::PackAtlas(KitSprites(font, roomFont), atlas, error))
        return false;
    bool ok = moviewriter::WriteFile(folder + "/" + kAtlasTexture, moviewriter::EncodePng(atlas.texture)) &&
              WriteText(folder + "/" + kAtlasRecords, atlasmaker::AtlasRecordsSource(atlas, "GameAtlasRecords")) &&
              WriteText(folder + "/" + kFontRecords, KitFontRecordsSource(font, "GameFontRecords"));
    // From here on ok is tested before each write, so nothing more is written once one has failed.
    for (int k = 1; ok && k <= kCharacterCount; ++k)
        ok = moviewriter::WriteFile(folder + "/characters/kelmar_" + std::to_string(k) + ".png",
                                    moviewriter::EncodePng(Numbered(kCharacterSide, CharacterColour(k), k, font)));
    ok = ok && moviewriter::WriteFile(folder + "/" + kLockImage, moviewriter::EncodePng(Padlock())) &&
         moviewriter::WriteFile(folder + "/" + kSparkleTexture, moviewriter::EncodePng(Sparkle()));
    ok = ok && WriteResourceAtlases(folder, font, doorFont, error);
    Image visitor = Framed(30, 30, Rgb{ 130, 60, 190 }, Rgb{ 250, 250, 250 }, 3);
    // Has to be written before the room movies are built, as each of their descriptions names this
    // file.
    ok = ok && moviewriter::WriteFile(folder + "/characters/visitor.png", moviewriter::EncodePng(visitor));
    if (!ok)
    {
        error = "cannot write into " + folder;
        return false;
    }
    moviewriter::NameTable names;
    if (!moviewriter::ReadNameTable(movieNamesTable, names, error))
        return false;
    for (int room = 1; room <= kRoomCount; ++room)
        if (!WriteMovie(folder, std::string("rooms/") + kRoomNames[room - 1], RoomMovieDescription(room), names, error))
            return false;
    if (!WriteMovie(folder, kSharedMovie, SharedMovieDescription(), names, error))
        return false;
    // A tone of its own for every sound: semitones up from 220 Hz, wrapping every three octaves.
    for (int i = 0; i < kSoundCount; ++i)
    {
        // Twelve steps double the pitch: sound 12 is at 440 Hz, sound 35 at about 1661 Hz, and
        // sound 36 is back at 220 Hz.
        moviewriter::Sound tone{ 0.15f, 220.0f * std::pow(2.0f, float(i % 36) / 12.0f) };
        ok = moviewriter::WriteSound(folder + "/" + SoundFile(i), tone) && ok;
    }
    ok = moviewriter::WriteSound(folder + "/" + kMusicFile, moviewriter::Sound{ 2.0f, 196.0f }) && ok;
    if (!ok)
        error = "cannot write the sounds into " + folder;
    return ok;
}
}
