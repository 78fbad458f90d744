#pragma once
// The game's placeholder art, made from flat colours and numbers: the widget kit's atlas
// (doors, frames, room buttons, portraits, silhouettes, panels, icons and the label font) with
// its records as C# source; one movie per room with every character's standing, walking and
// running clips, the room's decorations, foods, effects, sparkles and visitors; a movie of the
// shared clips (loading, locks, the guide's pointers, effects); a tone per sound, and music.

#include <cstdint>
#include <string>
#include <vector>

namespace gameart
{
const int kRoomCount = 9;
const int kCharacterCount = 54;
const int kSoundCount = 82;
const int kHelpPageCount = 6;

struct Rgb
{
    uint8_t r, g, b;
};

// Each room and each character in a colour of its own.
Rgb RoomColour(int room);
Rgb CharacterColour(int character);
Rgb HelpPageColour(int page);
// Borders and numbers are drawn at half the colour.
Rgb Darker(Rgb c);
// Halfway to white: the rim of a room's notice card.
Rgb Lighter(Rgb c);

// A picture book page's frame: the page's ground in the room's colour at half, in a border of
// the room's colour, round the page's six cells (the cells' labels are white).
const int kBookFrameWidth = 500;
const int kBookFrameHeight = 470;
Rgb BookPageColour(int room);

// The room's table, 120 x 40 pixels centred on the table's touch box.
constexpr Rgb kTableColour{ 160, 112, 64 };

// The yellow of the padlock's keyhole, on the hub's locked rooms.
constexpr Rgb kKeyholeColour{ 230, 200, 40 };

// The colour of the rare character's sparkles on the get notice.
constexpr Rgb kSparkleColour{ 110, 225, 255 };

// The colour of the fader's loading bar, over the white or black of a scene change.
constexpr Rgb kLoadingBarColour{ 64, 160, 255 };

// The colour of the notice finale's movie.
constexpr Rgb kFinaleColour{ 255, 112, 192 };

// The names of the room movies' folders, as the game's asset names give them.
const char* RoomName(int room);

// The files the art folder holds, by name.
extern const char* const kAtlasTexture;      // "GameAtlas.png"
extern const char* const kAtlasRecords;      // "GameAtlasRecords.cs", class GameAtlasRecords
extern const char* const kFontRecords;       // "GameFontRecords.cs", class GameFontRecords
extern const char* const kSharedMovie;       // the shared clips' movie name
extern const char* const kSparkleTexture;    // "sparkle.png", the particles' picture
std::string SoundFile(int index);            // "sound_<index>.wav"
extern const char* const kMusicFile;

// The atlases the game's scripts load as resources by name: per room its doors' (sprites
// "door_left_<room>", "door_right_<room>"), frame's (one sprite, named alike in every room)
// notice's (the card "room_button_<room>", "star" and "white", as the notice scene's card
// sprites name them) and food menu's (its band, named alike in every room), and one per help
// page; each its own texture.
extern const char* const kResourceAtlasRecords;  // "ResourceAtlasRecords.cs", class ResourceAtlasRecords
extern const char* const kDoorAtlasPrefix;       // followed by the room number
extern const char* const kFrameAtlasPrefix;
extern const char* const kNoticeAtlasPrefix;
extern const char* const kMenuAtlasPrefix;
extern const char* const kHelpAtlasPrefix;       // followed by the page number
extern const char* const kFrameSprite;
extern const char* const kNoticeCardSpritePrefix;
extern const char* const kMenuSprite;
// The food menu's band in the frames: the room's colour with its number, 440 by 36 pixels.
const int kMenuBandWidth = 440, kMenuBandHeight = 36;
extern const char* const kHelpSprite;
std::vector<std::string> ResourceAtlasNames();
// The texture's file in the art folder.
std::string ResourceAtlasFile(const std::string& name);

// Writes every file of the art into the folder; false with the reason.
bool WriteGameArt(const std::string& folder, const std::string& movieNamesTable, std::string& error);
}
