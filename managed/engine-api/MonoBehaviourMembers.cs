using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public partial class MonoBehaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopCoroutine(string methodName);

        // StopCoroutine and StartCoroutine of one name in one call, for callers that keep no handle.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RestartCoroutine(string methodName);

        public extern bool useGUILayout
        {
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
