// orvex-atlasmaker <texture.png> <records.cs> <C# class> <name>=<file.png>[@left,right,top,bottom] ...
// Packs the images into one texture and writes its sprite records as C# source.
#include <cstdio>
#include <fstream>

#include "tools/atlasmaker/AtlasMaker.h"

int main(int argc, char** argv)
{
    // The program name, two output files, the class name and at least one image make five. Wrong
    // usage exits with 2, a failure in the work itself with 1.
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: %s <texture.png> <records.cs> <class name> <name>=<file.png>[@l,r,t,b] ...\n", argv[0]);
        return 2;
    }
    std::vector<atlasmaker::AtlasImage> images;
    std::string error;
    for (int i = 4; i < argc; ++i)
    {
        // The argument is parsed straight into the list's new last element; the order of the
        // arguments becomes the order of the records.
        images.emplace_back();
        if (!atlasmaker::ParseImageArgument(argv[i], images.back(), error))
        {
            std::fprintf(stderr, "orvex-atlasmaker: %s\n", error.c_str());
            return 1;
        }
    }
    atlasmaker::PackedAtlas atlas;
    if (!atlasmaker::PackAtlas(images, atlas, error))
    {
        std::fprintf(stderr, "orvex-atlasmaker: %s\n", error.c_str());
        return 1;
    }
    std::ofstream records(argv[2], std::ios::binary);
    records << atlasmaker::AtlasRecordsSource(atlas, argv[3]);
    // Closing flushes the buffer, so a late write error shows in the stream's state before it is
    // tested. The texture is written only once the records have succeeded.
    records.close();
    if (!records || !moviewriter::WriteFile(argv[1], moviewriter::EncodePng(atlas.texture)))
    {
        std::fprintf(stderr, "orvex-atlasmaker: cannot write %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
