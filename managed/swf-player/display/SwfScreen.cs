using OrvexEngine;

namespace tessmar.display
{
    // What a new stage takes from the engine.
    internal static class SwfScreen
    {
        public static Vector2 Size() { return new Vector2(Screen.width, Screen.height); }

        public static void EnsureResourceCache() { tessmar.swf.SwfMaterialCache.Instance(); }
    }
}
