#pragma once
// Writes the game's data folder: the main data file with the global managers and the first
// scene, a level file per further scene with its shared-assets file, the resources, the
// default resources and the game's settings. What every level uses (the kit's atlas and
// shaders, the sounds and music) is in the first shared-assets file, which the first level's
// load reads whole; what the scripts load by name (the movie shaders, the room and shared
// movies, the atlases stored as resources, the sparkle material) is in an on-demand file,
// whose objects are read one by one when a script or a level's object asks for them. The managed assemblies come from the build and must be
// in the data folder's "Managed" first: the atlases stored as resources (each room's doors,
// frame, food menu and notice, each help page) are built by the content's script.
//
// Each level holds its scene's cameras, its copies of the process-wide objects (start-up,
// fader, sounds, services) and the objects the scene's content builder made in the writing
// process, with their fields and references; a content script makes the shared objects
// (dialog, guide, header) when the level wakes.

#include <string>
#include <vector>

// The scenes in build order (the first is the start scene), by the game's scene names.
const std::vector<std::string>& GameSceneNames();

// The layer of the widget kit's screens: only the widget camera draws it.
extern const int kGameWidgetLayer;

// The service identifiers the game reads from its settings file.
extern const char* const kGameAdvertisingSiteID;
extern const char* const kGameAdvertisingSiteKey;
extern const char* const kGameAnalyticsAccountID;

struct GameBundleOptions
{
    std::string artFolder;
    // Another start scene moves that scene to the front of the build (for runs that begin
    // in a later scene); the others keep their order.
    std::string firstScene;
};

bool WriteGameBundleData(const std::string& dataFolder, const GameBundleOptions& options, std::string& error);
