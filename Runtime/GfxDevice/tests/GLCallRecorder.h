#pragma once
// Records the GL state calls this test program makes, whoever makes them:
// the program defines those entry points itself, records each call and
// forwards it to the GL library.
#include <string>
#include <vector>

namespace GLCallRecorder
{
void Start();
// The calls since Start, as "glName(arguments)".
std::vector<std::string> Stop();
}
