using System.Collections.Generic;
using tessmar.display;

namespace tessmar.swf
{
    // How a timeline makes and refreshes the text displays its frames place. Until a
    // factory is installed, text placements are skipped.
    public interface SwfTimelineTextFactory
    {
        // An object that a text placement at the same depth may reuse.
        bool IsReusableText(DisplayObject existing);
        // Any text display (the label of a nine-slice layout).
        bool IsTextDisplay(DisplayObject existing);
        DisplayObject CreateText(SwfMovie movie, SwfFontDefinition font, SwfPlacement placement, bool markup);
        // The placement's text properties and initial text; `refresh` is true for a new
        // text or when the clip refreshes placed objects.
        void ApplyTextPlacement(DisplayObject text, SwfPlacement placement, bool refresh);
    }

    // Runs a frame's action list (the library's own runner unless another is installed;
    // none: action lists are not run).
    public interface SwfFrameActionRunner
    {
        void Run(List<SwfFrameAction> actions, SwfTimelineClip clip, SwfRootClip target);
    }
}
