using System;

namespace OrvexEngine
{
    // Base of wrappers of engine records that are not engine objects.
    public class NativeHandleRef
    {
        protected internal IntPtr m_Handle;

        public NativeHandleRef() {}

        public static bool operator==(NativeHandleRef x, NativeHandleRef y)
        {
            bool xNull = (object)x == null;
            bool yNull = (object)y == null;
            if (xNull && yNull)
                return true;
            if (xNull)
                return y.m_Handle == IntPtr.Zero;
            if (yNull)
                return x.m_Handle == IntPtr.Zero;
            return x.m_Handle == y.m_Handle;
        }

        public static bool operator!=(NativeHandleRef x, NativeHandleRef y)
        {
            return !(x == y);
        }

        public override bool Equals(object other)
        {
            return (other as NativeHandleRef) == this;
        }

        public override int GetHashCode()
        {
            return (int)m_Handle.ToInt64();
        }
    }
}
