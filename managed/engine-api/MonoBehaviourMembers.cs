using System.Collections;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public partial class MonoBehaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopCoroutine(string methodName);

        // StopCoroutine and StartCoroutine of one name in one call, for callers that keep no handle;
        // the routine is what the method of that name returned, so the engine need not call it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RestartCoroutine(string methodName, IEnumerator routine);

        public extern bool useGUILayout
        {
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
