#pragma once
// The game's placeholder art, made from flat colours and numbers: the widget kit's atlas
// (doors, frames, room buttons, portraits, silhouettes, panels, icons and the label font) with
// its records as C# source; one movie per room with every character's standing, walking and
// running clips, the room's decorations, foods, effects, sparkles and visitors; a movie of the
// shared clips (loading, locks, the guide's pointers, effects); a tone per sound, and music.

#include <cstdint>
#include <string>

namespace gameart
{
const int kRoomCount = 9;
const int kCharacterCount = 54;
const int kSoundCount = 82;

struct Rgb
{
    uint8_t r, g, b;
};

// Each room and each character in a colour of its own.
Rgb RoomColour(int room);
Rgb CharacterColour(int character);

// The yellow of the padlock's keyhole, on the hub's locked rooms.
constexpr Rgb kKeyholeColour{ 230, 200, 40 };

// The colour of the rare character's sparkles on the get notice.
constexpr Rgb kSparkleColour{ 110, 225, 255 };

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

// Writes every file of the art into the folder; false with the reason.
bool WriteGameArt(const std::string& folder, const std::string& movieNamesTable, std::string& error);
}
