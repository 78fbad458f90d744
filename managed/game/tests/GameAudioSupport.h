#pragma once
// The engine's audio for script suites: a started audio manager that mixes a block
// whenever it updates, and clips of one constant level.

#include <cstddef>
#include <string>

class AudioClip;
class AudioManager;

// The manager already set, else a new one on the kit's non-real-time output without
// sound, or writing what it mixes to wavPath when one is given.
AudioManager* StartTestAudio(const std::string& wavPath = std::string());
// A mono WAV clip of `frames` frames at 44100 Hz and level 0.5, decompressed when it loads.
AudioClip* LevelClip(AudioManager& audio, size_t frames);
// Mixes `blocks` blocks of the manager's buffer size.
void MixAudio(AudioManager& audio, int blocks);
