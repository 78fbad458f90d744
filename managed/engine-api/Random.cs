using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // The scripts' random numbers, drawn by the engine from one generator seeded at start-up.
    public sealed class Random
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        public static int Range(int min, int max) { return RandomRangeInt(min, max); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RandomRangeInt(int min, int max);

        public static extern float value
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
