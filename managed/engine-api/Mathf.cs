using System;

namespace OrvexEngine
{
    public struct Mathf
    {
        const float kNearlyEqualFloor = 9.40395481e-38f;

        public static float Sin(float f) { return (float)Math.Sin(f); }
        public static float Cos(float f) { return (float)Math.Cos(f); }
        public static float Asin(float f) { return (float)Math.Asin(f); }
        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
        public static float Floor(float f) { return (float)Math.Floor(f); }
        public static float Atan2(float y, float x) { return (float)Math.Atan2(y, x); }
        public static float Pow(float f, float p) { return (float)Math.Pow(f, p); }
        public static float Round(float f) { return (float)Math.Round(f); }

        static double CeilDouble(float f)
        {
            double floor = Math.Floor(f);
            return floor != f ? floor + 1.0 : floor;
        }

        public static float Ceil(float f) { return (float)CeilDouble(f); }
        public static int CeilToInt(float f) { return (int)CeilDouble(f); }
        public static int FloorToInt(float f) { return (int)Math.Floor(f); }
        public static int RoundToInt(float f) { return (int)Math.Round(f); }

        // Inlined ahead of time: scripts call it several times per object and frame.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public static float Abs(float f) { return f < 0 ? -f : f; }
        public static float Min(float a, float b) { return a < b ? a : b; }
        public static float Max(float a, float b) { return a > b ? a : b; }
        public static int Min(int a, int b) { return a < b ? a : b; }
        public static int Max(int a, int b) { return a > b ? a : b; }

        public static float Min(params float[] values)
        {
            if (values.Length == 0)
                return 0;
            float result = values[0];
            for (int i = 1; i < values.Length; i++)
                if (values[i] < result)
                    result = values[i];
            return result;
        }

        public static float Max(params float[] values)
        {
            if (values.Length == 0)
                return 0;
            float result = values[0];
            for (int i = 1; i < values.Length; i++)
                if (values[i] > result)
                    result = values[i];
            return result;
        }

        public static float Sign(float f) { return f >= 0 ? 1.0f : -1.0f; }

        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static float Clamp01(float value) { return Clamp(value, 0, 1); }

        public static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

        public static bool NearlyEqual(float a, float b)
        {
            return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), kNearlyEqualFloor);
        }

        public static float Wrap(float t, float length) { return t - Floor(t / length) * length; }

        public static float WrapBackAndForth(float t, float length)
        {
            return length - Abs(Wrap(t, length * 2) - length);
        }

        // Bit pattern of a float as a signed integer, for the value types' hashes.
        internal static int Bits(float f)
        {
            FloatBits bits = new FloatBits();
            bits.value = f;
            return bits.pattern;
        }

        [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
        struct FloatBits
        {
            [System.Runtime.InteropServices.FieldOffset(0)] public float value;
            [System.Runtime.InteropServices.FieldOffset(0)] public int pattern;
        }
    }
}
