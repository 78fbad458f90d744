/*
 * Checks the path from description text to finished output: text goes through BuildMovie, and the
 * result is either inspected as a model or passed on to WriteMovie and compared as bytes. One test
 * fixes the binary layout, one the counting of text, one the packing and embedding of images, and
 * one the exact error messages. The name table is read afresh for each build, so the tests share
 * no state.
 */
#include <gtest/gtest.h>

#include "tools/moviewriter/MovieDescription.h"

using namespace moviewriter;

namespace
{
// A failed read is recorded but does not stop the test, because EXPECT is used in a function that
// returns a value; later failures in the same test may just follow from it.
NameTable Names()
{
    NameTable table;
    std::string error;
    EXPECT_TRUE(ReadNameTable(ORVEX_MOVIE_NAMES, table, error)) << error;
    return table;
}

// Uses the version named in the description, so a test picks the layout through its movie
// statement.
std::vector<uint8_t> Build(const std::string& description)
{
    MovieOutputs out;
    std::string error;
    EXPECT_TRUE(BuildMovie(description, ".", Names(), out, error)) << error;
    return WriteMovie(out.movie);
}
}

// A version-6 movie with one sprite of one empty frame, laid out by hand.
TEST(MovieWriter, TinyMovieMatchesTheHandLaidFile)
{
    // Block lengths count the content without the 8 bytes of tag and length. The frame has 4 for
    // the placement count, 12 for the empty name and 4 for the action count, making 20. The sprite
    // has 4 for labels, 4 for the frame count, 28 for the whole frame block and 4 for the import
    // switch, making 40. Version 6 is the newest layout with that switch at the end.
    const std::vector<uint8_t> expected = {
        0x64, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 'M',           // header string field
        6, 0, 0, 0,                                           // version
        0, 0, 0, 0, 12, 0, 0, 0,                              // preamble block
        0x64, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,                //   its empty string block
        1, 0, 0, 0,                                           // one character
        0, 0, 0, 0,                                           // kind: sprite
        0x64, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 's',           // name
        9, 0, 0, 0,                                           // id
        0x69, 0, 0, 0, 40, 0, 0, 0,                           // sprite block
        0, 0, 0, 0,                                           //   no labels
        1, 0, 0, 0,                                           //   one frame
        0x6A, 0, 0, 0, 20, 0, 0, 0,                           //   frame block
        0, 0, 0, 0,                                           //     no placements
        0x64, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,                //     empty frame name
        0, 0, 0, 0,                                           //     no actions
        0, 0, 0, 0,                                           //   not an import
        0x64, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,                // empty trailer
    };
    EXPECT_EQ(expected, Build("movie tiny version=6 header=M\nsprite 9 s\nframe\nend\n"));
}

TEST(MovieWriter, TextIsCountedInUtf16Units)
{
    EXPECT_EQ(0, Utf16Length(""));
    EXPECT_EQ(3, Utf16Length("abc"));
    // Two UTF-8 bytes and then three, yet each character is one UTF-16 unit. The four-byte
    // character in the next check needs a surrogate pair, so it counts as two.
    EXPECT_EQ(2, Utf16Length("\xC3\xA9\xE2\x82\xAC"));     // é €
    EXPECT_EQ(3, Utf16Length("a\xF0\x9F\x98\x80"));        // a and one character beyond the first plane
    MovieBytes bytes;
    bytes.InlineString("\xF0\x9F\x98\x80");
    // The count in front is 2 although four bytes follow: text is stored as UTF-8 but counted in
    // UTF-16 units, so the count cannot be used as a byte length.
    EXPECT_EQ((std::vector<uint8_t>{ 2, 0, 0, 0, 0xF0, 0x9F, 0x98, 0x80 }), bytes.Data());
}

TEST(MovieWriter, AtlasesAndEmbeddedImages)
{
    MovieOutputs out;
    std::string error;
    // ASSERT rather than EXPECT, because the lines below index into the characters and would read
    // past the end if the build had failed.
    ASSERT_TRUE(BuildMovie("movie m version=7\ntexture atlas 8 8\nbitmap 1 red flat=2x3:ff0000 texture=atlas\n"
                           "bitmap 2 green flat=2x2:00ff0080 texture=atlas\nbitmap 3 blue flat=4x4:0000ff embed=png\n",
                           ".", Names(), out, error)) << error;
    ASSERT_EQ(1u, out.atlases.count("atlas"));
    const Image& atlas = out.atlases["atlas"];
    const Bitmap& red = std::get<Bitmap>(out.movie.characters[0].body);
    const Bitmap& green = std::get<Bitmap>(out.movie.characters[1].body);
    EXPECT_EQ((std::array<float, 4>{ 1, 1, 2, 3 }), red.sourceRect);
    // Red starts at x 1 and is 2 wide, one free column follows, so green starts at 1 + 2 + 1 = 4.
    EXPECT_EQ((std::array<float, 4>{ 4, 1, 2, 2 }), green.sourceRect) << "a pixel of space between rectangles";
    EXPECT_EQ((std::array<float, 4>{ 0, 0, 2, 3 }), red.bounds);
    // Pixels are four bytes each, row by row, in an atlas 8 wide: x 1, y 1 is byte (8 + 1) * 4 =
    // 36. Adding 3 to such an index gives the alpha byte.
    const uint8_t* redPixel = &atlas.rgba[(1 * 8 + 1) * 4];
    EXPECT_EQ(255, redPixel[0]);
    EXPECT_EQ(255, redPixel[3]);
    // Green's first pixel keeps the alpha given by the last two digits of its colour.
    EXPECT_EQ(0x80, atlas.rgba[(1 * 8 + 4) * 4 + 3]);
    EXPECT_EQ(0, atlas.rgba[3]) << "space stays transparent";
    const Bitmap& blue = std::get<Bitmap>(out.movie.characters[2].body);
    // A PNG file begins with an 8-byte signature, so more than that must be there; the next two
    // checks look at the signature's first bytes.
    ASSERT_GT(blue.imageData.size(), 8u);
    EXPECT_EQ(0x89, blue.imageData[0]);
    EXPECT_EQ('P', blue.imageData[1]);
    // With no texture statement in play, an embedded bitmap carries its own name as the texture
    // name.
    EXPECT_EQ("blue", blue.textureName);
}

TEST(MovieWriter, RefusesDescriptionsItCannotWrite)
{
    struct Case { const char* description; const char* message; };
    const Case cases[] = {
        { "sprite 1 s\n", "line 1: the description starts with a movie statement" },
        { "movie m version=9\n", "line 1: versions run from 0 to 8" },
        { "movie m\nsprite 1 s\nframe\naction dance\nend\n", "line 4: 'dance' is no frame action of the name table" },
        { "movie m\nbitmap 1 b flat=2x2:ff0000 texture=none\n", "line 2: no texture statement for 'none'" },
        { "movie m\ntexture t 4 4\nbitmap 1 b flat=8x8:ff0000 texture=t\n", "line 3: texture 't' is full" },
        { "movie m\nsprite 1 s\nplace 2 1\nend\n", "line 3: 'place' needs a frame statement first" },
        { "movie m\nsprite 1 s\nframe\n", "line 3: a sprite is not closed by end" },
        { "movie m\nsprite 1 s name=\"open\n", "line 2: unterminated quote" },
        { "movie m\nbitmap 1 b flat=2x2:red\n", "line 2: a bitmap needs flat=<w>x<h>:<rrggbb[aa]> or image=<png>" },
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop so that no output or message from one case can reach the next.
        MovieOutputs out;
        std::string error;
        EXPECT_FALSE(BuildMovie(c.description, ".", Names(), out, error)) << c.description;
        EXPECT_EQ(c.message, error) << c.description;
    }
}
