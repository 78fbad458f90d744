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

    // Tells whether a table was written since it was marked. The mark is an enumerator run to
    // its end: every write of a dictionary, through any reference to it, makes its enumerators
    // throw at their next step, while an unwritten one's end answers "no more" again. Each mark
    // starts a new round, so what was read from the table in an older round is not trusted.
    // Rounds are numbered across all probes, so a round names one mark of one probe: what was
    // read under another probe (another movie's table) never matches.
    public class SwfTableProbe<TKey, TValue>
    {
        Dictionary<TKey, TValue> table;
        // Of the keys: its step past the end writes no more than a key.
        Dictionary<TKey, TValue>.KeyCollection.Enumerator end;
        bool marked;
        int markRound;
        static int lastRound;

        // The round of the current mark; 0 before the first.
        public int round { get { return markRound; } }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
        public bool IsMarked(Dictionary<TKey, TValue> current) { return marked && (object)current == (object)table; }

        // True when current is the marked table and nothing wrote it since the mark.
        public bool Unwritten(Dictionary<TKey, TValue> current)
        {
            if (!marked || (object)current != (object)table)
                return false;
            try
            {
                end.MoveNext();
                return true;
            }
            catch (System.InvalidOperationException)
            {
                marked = false;
                return false;
            }
        }

        // The table as it is now; a pass over its entries.
        public void Mark(Dictionary<TKey, TValue> current)
        {
            markRound = ++lastRound;
            table = current;
            marked = current != null;
            if (!marked)
                return;
            end = current.Keys.GetEnumerator();
            while (end.MoveNext())
            {
            }
        }

        public void Forget() { marked = false; }
    }

    // The probe of the tables keyed by character id or depth.
    public sealed class SwfTableProbe<TValue> : SwfTableProbe<int, TValue>
    {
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
