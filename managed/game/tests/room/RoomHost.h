#pragma once
// The room suite's host: the widget kit's host plus audio, the movie player's shaders, the
// room's movie and a seed for the scripts' random numbers.

#include <string>
#include <vector>

class TextAsset;
class Texture2D;

void RegisterRoomSuiteClasses();

// A movie the movie writer wrote into the folder: its bytes as a text asset and its atlas
// as an uploaded texture, both named after the movie.
void LoadWrittenMovie(const std::string& folder, const std::string& name, TextAsset*& text, Texture2D*& atlas);

// Once per process, after the runtime started.
void EnsureRoomScene();

// Fails the running case for every error or exception the scripts logged since the last
// clear (a coroutine that raises only logs).
void ExpectNoScriptErrorsLogged();

// A movie of the movie writer (its "<name>.bytes" and "<name>_atlas.png" in the folder) under
// each resource path, its atlas under the path followed by "_atlas".
void AddMovieResources(const std::string& folder, const std::string& name, const std::vector<std::string>& paths);
