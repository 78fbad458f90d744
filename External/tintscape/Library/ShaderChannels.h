#pragma once
// Vertex channels as shader texts name them.

#include <string>

// 0 "VERTEX", 1 "NORMAL", 2 "COLOR", 3 "TEXCOORD", 4 "TEXCOORD1", 5 "TANGENT"
// (compared upper-cased); -1 for any other name.
int GetShaderChannelFromName(const std::string& name);
