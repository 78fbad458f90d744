#pragma once
// The built-in primitive meshes (sphere, capsule, cylinder, cube, plane) as rows
// of the default resources file, built with the engine's mesh and written with
// its own transfer. Needs the object model initialised (Mesh registered).
#include "tools/defaultresources/DefaultResourcesFixture.h"

std::vector<DefaultResourceEntry> PrimitiveMeshEntries();
