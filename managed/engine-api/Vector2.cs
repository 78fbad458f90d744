namespace OrvexEngine
{
    public struct Vector2
    {
        public float x;
        public float y;

        internal const float kEqualityTolerance = 9.99999944e-11f;

        public Vector2(float x, float y)
        {
            this.x = x;
            this.y = y;
        }

        public static Vector2 zero { get { return new Vector2(0, 0); } }
        public static Vector2 one { get { return new Vector2(1, 1); } }

        public static Vector2 Lerp(Vector2 a, Vector2 b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        }

        public static Vector2 Scale(Vector2 a, Vector2 b) { return new Vector2(a.x * b.x, a.y * b.y); }

        public float magnitude { get { return Mathf.Sqrt(x * x + y * y); } }
        public float squaredLength { get { return x * x + y * y; } }
        public static float SquaredLength(Vector2 a) { return a.x * a.x + a.y * a.y; }

        public static Vector2 operator+(Vector2 a, Vector2 b) { return new Vector2(a.x + b.x, a.y + b.y); }
        public static Vector2 operator-(Vector2 a, Vector2 b) { return new Vector2(a.x - b.x, a.y - b.y); }
        public static Vector2 operator-(Vector2 a) { return new Vector2(-a.x, -a.y); }
        public static Vector2 operator*(Vector2 a, float d) { return new Vector2(a.x * d, a.y * d); }
        public static bool operator==(Vector2 lhs, Vector2 rhs) { return SquaredLength(lhs - rhs) < kEqualityTolerance; }
        public static bool operator!=(Vector2 lhs, Vector2 rhs) { return SquaredLength(lhs - rhs) >= kEqualityTolerance; }

        public static implicit operator Vector2(Vector3 v) { return new Vector2(v.x, v.y); }
        public static implicit operator Vector3(Vector2 v) { return new Vector3(v.x, v.y, 0); }

        public override int GetHashCode() { return Mathf.Bits(x) ^ (Mathf.Bits(y) << 2); }

        public override bool Equals(object other)
        {
            if (!(other is Vector2))
                return false;
            Vector2 v = (Vector2)other;
            return x.Equals(v.x) && y.Equals(v.y);
        }

        public override string ToString() { return string.Format("({0:F1}, {1:F1})", x, y); }
    }
}
