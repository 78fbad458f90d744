using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // Holds one reference to a native background operation (first field); the
    // finalizer gives it back.
    public class AsyncOperation : CoroutineWaitBase
    {
        internal IntPtr m_Ptr;

        public AsyncOperation() {}

        ~AsyncOperation()
        {
            InternalDestroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InternalDestroy();

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
