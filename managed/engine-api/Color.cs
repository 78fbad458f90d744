using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = 1.0f;
        }

        public override string ToString()
        {
            return string.Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", new object[] { r, g, b, a });
        }

        public override int GetHashCode() { return ((Vector4)this).GetHashCode(); }

        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color c = (Color)other;
            return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
        }

        public static Color Lerp(Color a, Color b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
        }

        public static Color red { get { return new Color(1, 0, 0, 1); } }
        public static Color green { get { return new Color(0, 1, 0, 1); } }
        public static Color blue { get { return new Color(0, 0, 1, 1); } }
        public static Color white { get { return new Color(1, 1, 1, 1); } }
        public static Color black { get { return new Color(0, 0, 0, 1); } }
        public static Color yellow { get { return new Color(1, 0.921568632f, 0.0156862754f, 1); } }
        public static Color gray { get { return new Color(0.5f, 0.5f, 0.5f, 1); } }

        public static Color operator*(Color a, Color b) { return new Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }
        public static Color operator*(Color a, float b) { return new Color(a.r * b, a.g * b, a.b * b, a.a * b); }

        // The language pairs the two operators; both use the vectors' tolerance.
        // The four-component vector test spelled out: ahead-of-time code calls, not inlines, the
        // conversions and helpers, and widgets compare colours on every set; each operator holds
        // the sum itself, since a shared helper is one more call with both colours copied. Both are
        // inlined into their callers: colours passed by value go through the stack as four-byte
        // halves read back as eight-byte words, which stalls.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool operator==(Color lhs, Color rhs)
        {
            float r = lhs.r - rhs.r, g = lhs.g - rhs.g, bl = lhs.b - rhs.b, al = lhs.a - rhs.a;
            return r * r + g * g + bl * bl + al * al < Vector2.kEqualityTolerance;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool operator!=(Color lhs, Color rhs)
        {
            float r = lhs.r - rhs.r, g = lhs.g - rhs.g, bl = lhs.b - rhs.b, al = lhs.a - rhs.a;
            return r * r + g * g + bl * bl + al * al >= Vector2.kEqualityTolerance;
        }

        public static implicit operator Vector4(Color c) { return new Vector4(c.r, c.g, c.b, c.a); }
    }

    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        // Each channel clamped to [0, 1] as Mathf.Clamp01 does (NaN passes through), written out in
        // one body: widgets convert a colour per quad, and the helper calls are not inlined ahead of
        // time. The body is, for the reason the equality above is.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static implicit operator Color32(Color c)
        {
            float r = c.r < 0 ? 0 : (c.r > 1 ? 1 : c.r);
            float g = c.g < 0 ? 0 : (c.g > 1 ? 1 : c.g);
            float b = c.b < 0 ? 0 : (c.b > 1 ? 1 : c.b);
            float a = c.a < 0 ? 0 : (c.a > 1 ? 1 : c.a);
            Color32 k;
            k.r = (byte)(int)(r * 255.0f);
            k.g = (byte)(int)(g * 255.0f);
            k.b = (byte)(int)(b * 255.0f);
            k.a = (byte)(int)(a * 255.0f);
            return k;
        }

        public static implicit operator Color(Color32 c)
        {
            return new Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        }

        public override string ToString() { return string.Format("RGBA({0}, {1}, {2}, {3})", new object[] { r, g, b, a }); }
    }
}
