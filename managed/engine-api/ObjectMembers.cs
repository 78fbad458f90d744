using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    [Flags]
    public enum HideFlags
    {
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSave = 4,
        NotEditable = 8
    }

    public partial class Object
    {
        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            RequireNonNull(original, "The thing you want to instantiate is null.");
            return INTERNAL_CALL_Internal_InstantiateSingle(original, ref position, ref rotation);
        }

        public static Object Instantiate(Object original)
        {
            RequireNonNull(original, "The thing you want to instantiate is null.");
            return Internal_CloneSingle(original);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos, ref Quaternion rot);

        public extern HideFlags hideFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static Object FindObjectOfType(Type type)
        {
            return FindFirstObjectOfType(type);
        }
    }
}
