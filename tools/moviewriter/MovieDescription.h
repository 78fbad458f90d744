#pragma once
// The writer's readable description of a movie: one statement a line.
//
//   movie <name> version=<0..8> [header=..] [preamble=..] [trailer=..]
//   texture <name> <width> <height>            an atlas that bitmaps are packed into
//   bitmap <id> <name> (flat=<w>x<h>:<rrggbb[aa]> | image=<png>) [texture=<atlas>]
//          [embed=png|jpeg] [bounds=x,y,w,h] [scale=s] [reserved=a,b]
//   sprite <id> <name> [import=1] [grid=x,y,w,h]
//     label <name> <frame>
//     frame [name=..]
//       place <character> <depth> [kind=k] [matrix=a,b,c,d,tx,ty] [alpha=a] [visible=0|1]
//             [offset=x,y] [name=..] [second=..] [shader=n] [colour=r,g,b] [reserved=a,b,c]
//       text <character> <depth> (as place) [align=n] [text=..] [note=..] [entry=n]
//             [breaks=n] [flags=n] [textcolour=r,g,b] [limit=n] [spacing=s]
//       action <key> [<parameter>=<value> ...]   values: 3, 2.5, "text", [v;v;...]
//   end
//   font <id> <name> face=<ttf> size=<px> chars=".." texture=<atlas> bitmaps=<first id>
//        [align=n] [spacing=s] [colour=r,g,b] [text=..]
//   sound <name> seconds=<s> hz=<f>
//
// Values may be quoted ("a b", with \" and \\); # starts a comment.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/moviewriter/MovieModel.h"

namespace moviewriter
{
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

struct Sound
{
    float seconds = 0;
    float hz = 0;
};

struct MovieOutputs
{
    std::string name;
    Movie movie;
    std::map<std::string, Image> atlases;
    std::map<std::string, Sound> sounds;
};

// The literals of format-names.txt by group ("action", "event", ...).
using NameTable = std::map<std::string, std::set<std::string>>;
bool ReadNameTable(const std::string& path, NameTable& table, std::string& error);

bool BuildMovie(const std::string& description, const std::string& baseFolder, const NameTable& names,
                MovieOutputs& out, std::string& error);

std::vector<uint8_t> EncodePng(const Image& image);
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality);
bool DecodePng(const std::string& path, Image& image);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteSound(const std::string& path, const Sound& sound);
}
