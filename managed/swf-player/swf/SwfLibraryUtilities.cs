using System.Collections.Generic;
using OrvexEngine;
using tessmar.display;

namespace tessmar.swf
{
    // The placed child of every depth of a timeline.
    public class DepthChildTable : Dictionary<int, DisplayObject>
    {
        public DepthChildTable() {}
    }

    public static class SwfMath
    {
        public static float Lerp(float a, float b, float t)
        {
            float d = (float)((double)b - a);
            return (float)((double)a + (double)d * t);
        }
    }

    public static class SwfRotationMatrix
    {
        // Only the 3×3 rotation part is meaningful (m33 stays 0); the quaternion need
        // not be of unit length.
        public static Matrix4x4 FromQuaternion(float x, float y, float z, float w)
        {
            double xx = (double)x * x, yy = (double)y * y, zz = (double)z * z, ww = (double)w * w;
            double r = 1.0 / (xx + yy + zz + ww);
            double xy = (double)x * y, zw = (double)z * w, xz = (double)x * z, yw = (double)y * w;
            double yz = (double)y * z, xw = (double)x * w;
            Matrix4x4 m = new Matrix4x4();
            m.m00 = (float)((xx - yy - zz + ww) * r);
            m.m11 = (float)((-xx + yy - zz + ww) * r);
            m.m22 = (float)((-xx - yy + zz + ww) * r);
            m.m10 = (float)(2 * (xy + zw) * r);
            m.m01 = (float)(2 * (xy - zw) * r);
            m.m20 = (float)(2 * (xz - yw) * r);
            m.m02 = (float)(2 * (xz + yw) * r);
            m.m21 = (float)(2 * (yz + xw) * r);
            m.m12 = (float)(2 * (yz - xw) * r);
            return m;
        }
    }
}
