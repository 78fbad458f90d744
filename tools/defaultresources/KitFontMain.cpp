// orvex-kitfont <image.png> <records.cs> <class name> block
// orvex-kitfont <image.png> <records.cs> <class name> <face file> <pixel height>
// (the face file "default" is the kit's default face).
// Writes a kit font: its glyph image as a PNG file and its records as C# source.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/defaultresources/KitFont.h"
#include "tools/moviewriter/MovieDescription.h"

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
    {
        std::fprintf(stderr, "usage: %s <image.png> <records.cs> <class name> block | <face file> <pixel height>\n", argv[0]);
        return 2;
    }
    KitFont font;
    std::string error;
    if (argc == 5 && std::string(argv[4]) == "block")
        font = BlockKitFont();
    else if (argc != 6 ||
             !RenderKitFont(std::string(argv[4]) == "default" ? DefaultKitFontFace() : argv[4], std::atoi(argv[5]), font, error))
    {
        std::fprintf(stderr, "%s\n", error.empty() ? "a face needs a pixel height" : error.c_str());
        return 1;
    }
    moviewriter::Image image;
    image.width = font.width;
    image.height = font.height;
    image.rgba = font.rgba;
    std::ofstream records(argv[2], std::ios::binary);
    records << KitFontRecordsSource(font, argv[3]);
    if (!moviewriter::WriteFile(argv[1], moviewriter::EncodePng(image)) || !records)
    {
        std::fprintf(stderr, "cannot write %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
