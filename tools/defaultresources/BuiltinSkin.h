#pragma once
// The built-in GUI skin of a bundle's default resources, at the place where the engine looks for
// "GameSkin/GameSkin.guiskin", as the device's default resources hold it. The skin's look is
// built by BuiltinSkin.cs (the assembly OrvexBuiltinSkin.dll of the build) in the writing tool's
// managed runtime, which runs over the bundle's assemblies.

#include <string>
#include <vector>

#include "tools/defaultresources/DefaultResourcesFixture.h"

class PlacingPersistentManager;

extern const int kBuiltinSkinPathID;

// The rows of every bundle's default resources: the sample's rows and the primitive meshes.
std::vector<DefaultResourceEntry> BundleDefaultResourceEntries();

// Writes the rows and the built-in skin: the skin, the images its styles draw after it and the
// skin's script asset. Needs the managed writing runtime started (StartManagedWriting); false
// with the reason.
bool WriteDefaultResourcesWithBuiltinSkin(PlacingPersistentManager& manager, const std::string& path,
                                          const std::vector<DefaultResourceEntry>& rows, std::string& error);
