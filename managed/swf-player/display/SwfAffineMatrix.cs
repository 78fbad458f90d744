using System;
using OrvexEngine;

namespace tessmar.display
{
    // A 2D affine transform in stage convention (y down): (x, y) maps to
    // (x·a + y·c + tx, x·b + y·d + ty). Values are stored as float32; every product
    // and sum is formed in double and rounded once when stored, because ahead-of-time
    // code would otherwise evaluate float expressions in single precision.
    public class SwfAffineMatrix
    {
        public float a;
        public float b;
        public float c;
        public float d;
        public float tx;
        public float ty;

        static Vector3 scratchPoint = Vector3.zero;

        internal const string Separator = ", ";

        public SwfAffineMatrix() : this(1, 0, 0, 1, 0, 0) {}

        public SwfAffineMatrix(float a, float b, float c, float d, float tx, float ty)
        {
            this.a = a;
            this.b = b;
            this.c = c;
            this.d = d;
            this.tx = tx;
            this.ty = ty;
        }

        public SwfAffineMatrix Clone() { return new SwfAffineMatrix(a, b, c, d, tx, ty); }

        // Clone's values into an existing matrix.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public SwfAffineMatrix CopyFrom(SwfAffineMatrix m)
        {
            a = m.a;
            b = m.b;
            c = m.c;
            d = m.d;
            tx = m.tx;
            ty = m.ty;
            return this;
        }

        // A singular matrix keeps only its negated translation.
        public SwfAffineMatrix Invert()
        {
            float det = (float)((double)a * d - (double)b * c);
            if (det == 0)
            {
                a = b = c = d = 0;
                tx = -tx;
                ty = -ty;
                return this;
            }
            double i = 1.0 / det;
            float na = (float)(d * i);
            float nd = (float)(a * i);
            float nb = (float)(-b * i);
            float nc = (float)(-c * i);
            float ntx = (float)(-((double)na * tx + (double)nc * ty));
            float nty = (float)(-((double)nb * tx + (double)nd * ty));
            a = na; b = nb; c = nc; d = nd; tx = ntx; ty = nty;
            return this;
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public void TransformPoint(float x, float y, out float outX, out float outY)
        {
            outX = (float)((double)x * a + (double)y * c + tx);
            outY = (float)((double)x * b + (double)y * d + ty);
        }

        public Vector2 TransformPoint(float x, float y)
        {
            float px, py;
            TransformPoint(x, y, out px, out py);
            return new Vector2(px, py);
        }

        public Vector3 TransformPoint3(float x, float y, float z)
        {
            TransformPoint(x, y, out scratchPoint.x, out scratchPoint.y);
            scratchPoint.z = z;
            return scratchPoint;
        }

        public SwfAffineMatrix Rotate(double angle)
        {
            float cos = (float)Math.Cos(angle);
            float sin = (float)Math.Sin(angle);
            RotateRow(ref a, ref b, cos, sin);
            RotateRow(ref c, ref d, cos, sin);
            RotateRow(ref tx, ref ty, cos, sin);
            return this;
        }

        static void RotateRow(ref float p, ref float q, float cos, float sin)
        {
            float np = (float)((double)p * cos - (double)q * sin);
            float nq = (float)((double)p * sin + (double)q * cos);
            p = np;
            q = nq;
        }

        // This followed by m: a point is transformed by this first.
        public SwfAffineMatrix Concat(SwfAffineMatrix m) { return SetProduct(this, m); }

        // This matrix becomes first followed by m; all of first is read before anything is
        // written, so first (or m) may be this matrix. A world matrix is set in one step.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        internal SwfAffineMatrix SetProduct(SwfAffineMatrix first, SwfAffineMatrix m)
        {
            float na = (float)((double)first.a * m.a + (double)first.b * m.c);
            float nb = (float)((double)first.a * m.b + (double)first.b * m.d);
            float nc = (float)((double)first.c * m.a + (double)first.d * m.c);
            float nd = (float)((double)first.c * m.b + (double)first.d * m.d);
            float ntx = (float)((double)first.tx * m.a + (double)first.ty * m.c + m.tx);
            float nty = (float)((double)first.tx * m.b + (double)first.ty * m.d + m.ty);
            a = na; b = nb; c = nc; d = nd; tx = ntx; ty = nty;
            return this;
        }

        public SwfAffineMatrix Multiply(SwfAffineMatrix m) { return Clone().Concat(m); }

        public float GetScaleX() { return ReadBack().scaleX; }
        public float GetScaleY() { return ReadBack().scaleY; }
        public float GetRotation() { return ReadBack().rotation; }

        // Scales and rotation (degrees in [0, 360)) that rebuild this matrix as
        // display objects build theirs: a = sx cos θ, b = sx sin θ, c = −sy sin θ,
        // d = sy cos θ. Of the two equivalent readings the one with cos θ ≥ 0 is
        // taken, so the x scale carries the sign of a; a mirrored matrix reads back
        // with a negative y scale.
        public struct Components
        {
            public float scaleX;
            public float scaleY;
            public float rotation;
        }

        public Components ReadBack()
        {
            double xLength = Math.Sqrt((double)a * a + (double)b * b);
            double yLength = Math.Sqrt((double)c * c + (double)d * d);
            double theta;
            double sx;
            double sy;
            if (xLength != 0)
            {
                double sign = a < 0 ? -1.0 : 1.0;
                theta = Math.Atan2(sign * b, sign * a);
                sx = sign * xLength;
                double along = (double)d * Math.Cos(theta) - (double)c * Math.Sin(theta);
                sy = along < 0 ? -yLength : yLength;
            }
            else
            {
                double sign = d < 0 ? -1.0 : 1.0;
                theta = Math.Atan2(-sign * c, sign * d);
                sx = 0;
                sy = sign * yLength;
            }
            double degrees = theta * (180.0 / Math.PI);
            if (degrees < 0)
                degrees += 360.0;
            Components result;
            result.scaleX = (float)sx;
            result.scaleY = (float)sy;
            result.rotation = (float)degrees;
            if (result.rotation >= 360f)
                result.rotation = 0f;
            return result;
        }

        // Axis-aligned bounds of the transformed rectangle.
        public Rect TransformRectBounds(float x, float y, float width, float height)
        {
            float right = (float)((double)x + width);
            float bottom = (float)((double)y + height);
            float minX, maxX, minY, maxY;
            LinearPoint(x, y, out minX, out minY);
            maxX = minX;
            maxY = minY;
            Extend(right, y, ref minX, ref maxX, ref minY, ref maxY);
            Extend(right, bottom, ref minX, ref maxX, ref minY, ref maxY);
            Extend(x, bottom, ref minX, ref maxX, ref minY, ref maxY);
            return new Rect((float)((double)minX + tx), (float)((double)minY + ty),
                            (float)((double)maxX - minX), (float)((double)maxY - minY));
        }

        void LinearPoint(float x, float y, out float px, out float py)
        {
            px = (float)((double)x * a + (double)y * c);
            py = (float)((double)x * b + (double)y * d);
        }

        void Extend(float x, float y, ref float minX, ref float maxX, ref float minY, ref float maxY)
        {
            float px, py;
            LinearPoint(x, y, out px, out py);
            if (px < minX) minX = px;
            if (px > maxX) maxX = px;
            if (py < minY) minY = py;
            if (py > maxY) maxY = py;
        }

        public SwfRect TransformRect(SwfRect r)
        {
            return new SwfRect(TransformRectBounds(r.x, r.y, r.width, r.height));
        }

        public override string ToString()
        {
            return "(matrix " + SwfRect.Join(new float[] { a, b, c, d, tx, ty }) + ")";
        }
    }
}
