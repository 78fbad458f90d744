// The engine classes the bridge suite uses beyond the shared host's: the GUI text of the
// development displays.
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Filters/Misc/Font.h"

void RegisterBridgeSuiteClasses()
{
    RegisterClass<Font>();
    RegisterClass<GUIText>();
}
