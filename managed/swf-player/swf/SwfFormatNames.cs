namespace tessmar.swf
{
    // Literals of the prepared movie format, shared with the movie writer's name table.
    public static class SwfFormatNames
    {
        // Frame action registry keys, in registration order.
        public static readonly string[] ActionKeys = {
            "playClip", "stopClip", "jumpAndStop", "jumpAndPlay", "sendEvent", "setProperty", "trace", "onEvent",
            "exitList", "label", "note", "returnList", "startTween", "loadLevel", "openUrl", "playSound", "playMusic",
            "layout", "layoutScaleRoot", "layoutChildren", "layoutObject", "layoutFit", "layoutExclude",
        };

        // Display properties of the set-property action.
        public const string PropertyX = "x";
        public const string PropertyY = "y";
        public const string PropertyScaleX = "scaleX";
        public const string PropertyScaleY = "scaleY";
        public const string PropertyAlpha = "alpha";
        public const string PropertyVisible = "visible";
        public const string PropertyName = "name";
        public const string PropertyTintRgb = "tintRgb";

        // Between a movie path and its variant.
        public const char VariantSeparator = '@';
        // Between the folders of an asset path.
        public const char FolderSeparator = '/';
        // Between a movie's asset path and the names of its textures.
        public const char MovieSeparator = '_';
        // Between the parts of a movie reference.
        public const char ReferenceSeparator = '|';

        public static bool IsActionKey(string key)
        {
            return System.Array.IndexOf(ActionKeys, key) >= 0;
        }
    }
}
