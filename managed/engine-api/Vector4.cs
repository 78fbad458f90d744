namespace OrvexEngine
{
    public struct Vector4
    {
        public float x;
        public float y;
        public float z;
        public float w;

        internal const string kFormat = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";

        public Vector4(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public static Vector4 zero { get { return new Vector4(0, 0, 0, 0); } }

        public static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
        public static float SquaredLength(Vector4 a) { return Dot(a, a); }

        public static Vector4 operator-(Vector4 a, Vector4 b) { return new Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
        public static Vector4 operator*(Vector4 a, float d) { return new Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }

        // The language pairs the two operators; equality is the tolerant test.
        public static bool operator==(Vector4 lhs, Vector4 rhs) { return SquaredLength(lhs - rhs) < Vector2.kEqualityTolerance; }
        public static bool operator!=(Vector4 lhs, Vector4 rhs) { return SquaredLength(lhs - rhs) >= Vector2.kEqualityTolerance; }

        public static implicit operator Vector4(Vector2 v) { return new Vector4(v.x, v.y, 0, 0); }

        public override int GetHashCode()
        {
            return Mathf.Bits(x) ^ (Mathf.Bits(y) << 2) ^ (Mathf.Bits(z) >> 2) ^ (Mathf.Bits(w) >> 1);
        }

        public override bool Equals(object other)
        {
            if (!(other is Vector4))
                return false;
            Vector4 v = (Vector4)other;
            return x.Equals(v.x) && y.Equals(v.y) && z.Equals(v.z) && w.Equals(v.w);
        }

        public override string ToString() { return string.Format(kFormat, new object[] { x, y, z, w }); }
    }
}
