#pragma once
// The GUI's text-mesh cache sits above the fonts; it registers its flush here
// so that a font whose atlas is rebuilt can drop the meshes made from it.

void SetTextMeshGeneratorFlush(void (*flush)());
void FlushTextMeshGenerators();
