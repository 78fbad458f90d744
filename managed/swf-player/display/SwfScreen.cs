using OrvexEngine;

namespace tessmar.display
{
    // What a new stage takes from the engine.
    internal static class SwfScreen
    {
        public static Vector2 Size() { return Vector2.zero; }

        public static void EnsureResourceCache() {}
    }
}
