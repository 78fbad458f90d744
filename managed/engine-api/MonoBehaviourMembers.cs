using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public partial class MonoBehaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopCoroutine(string methodName);

        public extern bool useGUILayout
        {
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
