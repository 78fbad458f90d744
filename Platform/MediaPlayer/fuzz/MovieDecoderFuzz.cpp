// Movie bytes as they reach the player: opened from memory, every picture
// decoded (a bounded number) and scaled to a small screen.
#include "Platform/MediaPlayer/MovieDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	MovieDecoder decoder;
	std::string error;
	if (!decoder.OpenMemory(data, size, error))
		return 0;
	std::vector<uint8_t> screen(32 * 24 * 4);
	for (int frame = 0; frame < 16 && decoder.NextFrame(error); ++frame)
		decoder.ScaleFrame(screen.data(), 32 * 4, 32, 24);
	return 0;
}
