#pragma once
// Two small language files stored through the asset writer, loaded back and listed as
// resources under their names.

// Once per process, after the kit's scene.
void EnsureLanguageAssets();
