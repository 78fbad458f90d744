#pragma once
// What the kit's cases need beyond the shared game host: physics, cameras and meshes, the
// kit's shaders by name, a white texture, one orthographic camera that maps a world unit
// to a pixel with the origin at the screen's centre, and frames read back from the screen.

#include <cstdint>
#include <string>
#include <vector>

void RegisterUiKitTestClasses();

// Once per process, after the runtime started.
void EnsureUiKitScene();

// The script part of a frame, then every camera draws.
void RunUiKitFrame(double seconds = 1.0 / 30.0);

struct ScreenPixel
{
    int r, g, b;
};

class ScreenImage
{
public:
    static ScreenImage Capture();
    // x to the right, y upwards from the screen's bottom left.
    ScreenPixel At(int x, int y) const;
    // Kit space: the origin at the screen's centre, y upwards.
    ScreenPixel AtCentred(int x, int y) const { return At(x + width / 2, y + height / 2); }
    bool SavePng(const std::string& name) const;

    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

std::string DescribePixel(const ScreenPixel& p);
