// Texts that reach the device from outside: GPU program texts and property
// names from shader assets, extension lists from the driver. The input is
// split at its first zero byte into a list and a name.
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string input(reinterpret_cast<const char*>(data), size);
	size_t split = input.find('\0');
	std::string list = input.substr(0, split);
	std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);
	name = name.substr(0, name.find('\0'));

	HasExtensionInString(list.c_str(), name.c_str());
	for (int renderer : { 4, 7, 8 })
	{
		CheckGpuProgramUsable(list.c_str(), renderer);
		std::string error;
		ClassifyGpuProgramText(list, renderer, error);
	}
	// The split of a GLSL program text into its two stages.
	std::string rest = list;
	ExtractShaderSection("VERTEX", list, rest);
	ExtractShaderSection("FRAGMENT", rest, rest);
	FindGLSLBuiltinUniform(name.c_str());

	FastPropertyName interned;
	interned.Init(name.c_str());
	interned.GetName();
	FastPropertyName::Cleanup();
	return 0;
}
