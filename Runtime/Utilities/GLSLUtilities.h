#pragma once
// Text patches applied to GLSL programs before they are compiled.

#include <string>

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

// Adds a per-vertex fog factor and mixes the fragment colour towards the fog
// colour; the device then sets "_orvex_FogParams" and "_orvex_FogColor" by name.
// False when a required anchor is missing: the texts may then be partly
// patched and the caller keeps the unpatched program.
bool PatchGLSLShaderFog(std::string& vertexProgram, std::string& fragmentProgram, int fogMode);

// Moves position past the next ";" at or after it and the line breaks after
// it; true while the position is still inside the text.
bool SkipToNextStatement(const std::string& text, size_t& position);

// endsWithIndex is set for names of 4 or more characters ending in "[0]";
// the result is true for sizes above 1, else the flag.
bool IsArrayUniform(const char* name, int nameLength, int size, bool* endsWithIndex);
