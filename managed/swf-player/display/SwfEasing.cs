using OrvexEngine;

namespace tessmar.display
{
    public enum TweenEasing
    {
        Linear, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut, QuartIn, QuartOut, QuartInOut,
        QuintIn, QuintOut, QuintInOut, SineIn, SineOut, SineInOut, CircIn, CircOut, CircInOut,
        ExpoIn, ExpoOut, ExpoInOut, ElasticIn, ElasticOut, ElasticInOut, BackIn, BackOut, BackInOut,
        BounceIn, BounceOut, BounceInOut,
    }

    public delegate float EasingFunction(float start, float end, float t);

    // The easing equations for a unit duration: start at t = 0, end at t = 1. Only
    // Linear clamps t.
    public static class SwfEasing
    {
        const float HalfPi = 1.5707964f;
        const float Pi = 3.1415927f;
        const float TwoPi = 6.2831855f;
        const float Period = 0.3f;
        const float Phase = 0.075f;
        const float Back = 1.70158f;
        const float BackInOutK = 2.5949094f;

        static readonly EasingFunction[] table = {
            Linear, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut, QuartIn, QuartOut, QuartInOut,
            QuintIn, QuintOut, QuintInOut, SineIn, SineOut, SineInOut, CircIn, CircOut, CircInOut,
            ExpoIn, ExpoOut, ExpoInOut, ElasticIn, ElasticOut, ElasticInOut, BackIn, BackOut, BackInOut,
            BounceIn, BounceOut, BounceInOut,
        };

        // A value outside 0..30 is reported and Linear used.
        public static EasingFunction For(int value)
        {
            if (value < 0 || value >= table.Length)
            {
                Debug.LogWarning("Tween easing " + value + " is not known; using Linear");
                return Linear;
            }
            return table[value];
        }

        // By its name, as a tween parameter may give it; an unknown name is reported and Linear used.
        public static EasingFunction ForName(string name)
        {
            for (int i = 0; i < table.Length; ++i)
                if (((TweenEasing)i).ToString() == name)
                    return table[i];
            Debug.LogWarning("Tween easing '" + name + "' is not known; using Linear");
            return Linear;
        }

        public static float Linear(float s, float e, float t) { return Mathf.Lerp(s, e, t); }

        public static float QuadIn(float s, float e, float t) { return (e - s) * t * t + s; }
        public static float QuadOut(float s, float e, float t) { return -(e - s) * t * (t - 2) + s; }
        public static float QuadInOut(float s, float e, float t)
        {
            float c = e - s, u = t / 0.5f;
            if (u < 1)
                return c / 2 * u * u + s;
            u -= 1;
            return -c / 2 * (u * (u - 2) - 1) + s;
        }

        public static float CubicIn(float s, float e, float t) { return (e - s) * t * t * t + s; }
        public static float CubicOut(float s, float e, float t) { float w = t - 1; return (e - s) * (w * w * w + 1) + s; }
        public static float CubicInOut(float s, float e, float t)
        {
            float c = e - s, u = t / 0.5f;
            if (u < 1)
                return c / 2 * u * u * u + s;
            float v = u - 2;
            return c / 2 * (v * v * v + 2) + s;
        }

        public static float QuartIn(float s, float e, float t) { return (e - s) * t * t * t * t + s; }
        public static float QuartOut(float s, float e, float t) { float w = t - 1; return -(e - s) * (w * w * w * w - 1) + s; }
        public static float QuartInOut(float s, float e, float t)
        {
            float c = e - s, u = t / 0.5f;
            if (u < 1)
                return c / 2 * u * u * u * u + s;
            float v = u - 2;
            return -c / 2 * (v * v * v * v - 2) + s;
        }

        public static float QuintIn(float s, float e, float t) { return (e - s) * t * t * t * t * t + s; }
        public static float QuintOut(float s, float e, float t) { float w = t - 1; return (e - s) * (w * w * w * w * w + 1) + s; }
        public static float QuintInOut(float s, float e, float t)
        {
            float c = e - s, u = t / 0.5f;
            if (u < 1)
                return c / 2 * u * u * u * u * u + s;
            float v = u - 2;
            return c / 2 * (v * v * v * v * v + 2) + s;
        }

        public static float SineIn(float s, float e, float t) { float c = e - s; return -c * Mathf.Cos(t * HalfPi) + c + s; }
        public static float SineOut(float s, float e, float t) { return (e - s) * Mathf.Sin(t * HalfPi) + s; }
        public static float SineInOut(float s, float e, float t) { return -(e - s) / 2 * (Mathf.Cos(Pi * t) - 1) + s; }

        public static float CircIn(float s, float e, float t) { return -(e - s) * (Mathf.Sqrt(1 - t * t) - 1) + s; }
        public static float CircOut(float s, float e, float t) { float w = t - 1; return (e - s) * Mathf.Sqrt(1 - w * w) + s; }
        public static float CircInOut(float s, float e, float t)
        {
            float c = e - s, u = t / 0.5f;
            if (u < 1)
                return -c / 2 * (Mathf.Sqrt(1 - u * u) - 1) + s;
            float v = u - 2;
            return c / 2 * (Mathf.Sqrt(1 - v * v) + 1) + s;
        }

        public static float ExpoIn(float s, float e, float t) { return (e - s) * Mathf.Pow(2, 10 * (t - 1)) + s; }
        public static float ExpoOut(float s, float e, float t) { return (e - s) * (1 - Mathf.Pow(2, -10 * t)) + s; }
        public static float ExpoInOut(float s, float e, float t)
        {
            float c = e - s, u = t / 0.5f;
            if (u < 1)
                return c / 2 * Mathf.Pow(2, 10 * (u - 1)) + s;
            return c / 2 * (2 - Mathf.Pow(2, -10 * (u - 1))) + s;
        }

        static float Wave(float w) { return Mathf.Sin((w - Phase) * TwoPi / Period); }

        public static float ElasticIn(float s, float e, float t)
        {
            float c = e - s;
            if (t == 0)
                return s;
            if (t == 1)
                return s + c;
            float w = t - 1;
            return -(c * Mathf.Pow(2, 10 * w) * Wave(w)) + s;
        }

        public static float ElasticOut(float s, float e, float t)
        {
            float c = e - s;
            if (t == 0)
                return s;
            if (t == 1)
                return s + c;
            return c * Mathf.Pow(2, -10 * t) * Wave(t) + c + s;
        }

        public static float ElasticInOut(float s, float e, float t)
        {
            float c = e - s, u = t / 0.5f;
            if (t == 0)
                return s;
            if (u == 2)
                return s + c;
            float w = u - 1;
            if (u < 1)
                return -0.5f * c * Mathf.Pow(2, 10 * w) * Wave(w) + s;
            return 0.5f * c * Mathf.Pow(2, -10 * w) * Wave(w) + c + s;
        }

        public static float BackIn(float s, float e, float t) { return (e - s) * t * t * ((Back + 1) * t - Back) + s; }
        public static float BackOut(float s, float e, float t)
        {
            float w = t - 1;
            return (e - s) * (w * w * ((Back + 1) * w + Back) + 1) + s;
        }
        public static float BackInOut(float s, float e, float t)
        {
            float c = e - s, u = t / 0.5f;
            if (u < 1)
                return c / 2 * (u * u * ((BackInOutK + 1) * u - BackInOutK)) + s;
            float v = u - 2;
            return c / 2 * (v * v * ((BackInOutK + 1) * v + BackInOutK) + 2) + s;
        }

        public static float BounceIn(float s, float e, float t) { float c = e - s; return c - BounceOut(0, c, 1 - t) + s; }

        public static float BounceOut(float s, float e, float t)
        {
            float c = e - s;
            if (t < 1 / 2.75f)
                return c * (7.5625f * t * t) + s;
            if (t < 2 / 2.75f)
            {
                float w = t - 1.5f / 2.75f;
                return c * (7.5625f * w * w + 0.75f) + s;
            }
            if (t < 2.5 / 2.75)
            {
                float w = t - 2.25f / 2.75f;
                return c * (7.5625f * w * w + 0.9375f) + s;
            }
            float last = t - 2.625f / 2.75f;
            return c * (7.5625f * last * last + 0.984375f) + s;
        }

        public static float BounceInOut(float s, float e, float t)
        {
            float c = e - s;
            if (t < 0.5f)
                return BounceIn(0, c, t * 2) * 0.5f + s;
            return BounceOut(0, c, t * 2 - 1) * 0.5f + c * 0.5f + s;
        }
    }
}
