using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // Stands for an engine object by instance ID; holds none of its state. The
    // engine fills both fields, and the native side reads them at fixed offsets.
    public partial class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedPtr;

        public Object() {}

        public override bool Equals(object other)
        {
            return this == other as Object;
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public override extern string ToString();

        // Most comparisons are against null: they are answered here, without a further call, from
        // the wrapper where it holds its object's pointer (the engine would answer from that pointer).
        // Inlined, with the two below: scripts compare engine objects with null several times per
        // widget and frame, and the call cost more than the test.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool operator==(Object x, Object y)
        {
            if ((object)y == null)
                return (object)x == null || (x.m_CachedPtr == IntPtr.Zero && CompareBaseObjects(x, null));
            return SameObject(x, y);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool operator!=(Object x, Object y)
        {
            return !(x == y);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static implicit operator bool(Object exists)
        {
            return !(exists == null);
        }

        // The engine's answer for a non-null y without the call where the wrappers already tell it:
        // two live wrappers are the same object when their instance IDs are.
        static bool SameObject(Object x, Object y)
        {
            if ((object)x == (object)y)
                return true;
            if ((object)x == null)
                return y.m_CachedPtr == IntPtr.Zero && CompareBaseObjects(null, y);
            if (x.m_CachedPtr != IntPtr.Zero && y.m_CachedPtr != IntPtr.Zero)
                return x.m_InstanceID == y.m_InstanceID;
            return CompareBaseObjects(x, y);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool CompareBaseObjects(Object lhs, Object rhs);

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static Object Clone(Object original)
        {
            RequireNonNull(original, "The thing you want to clone is null.");
            return Internal_CloneSingle(original);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object Internal_CloneSingle(Object data);

        // Tests the reference only: a dead wrapper passes and the internal call raises.
        internal static void RequireNonNull(object argument, string message)
        {
            if (argument == null)
                throw new ArgumentException(message);
        }

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindSceneObjectsOfType(Type type);

        public static Object FindFirstObjectOfType(Type type)
        {
            Object[] objects = FindObjectsOfType(type);
            if (objects.Length > 0)
                return objects[0];
            return null;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);
    }
}
