using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // Base of the objects a coroutine yields to say when it goes on.
    public class CoroutineWaitBase
    {
        public CoroutineWaitBase() {}
    }

    // The engine reads the seconds from the first field.
    public sealed class WaitForSeconds : CoroutineWaitBase
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    // Scripts yield it (the sound fades wait on it), so they must be able to make one.
    public sealed class WaitForFixedUpdate : CoroutineWaitBase
    {
        public WaitForFixedUpdate() {}
    }

    public sealed class WaitForEndOfFrame : CoroutineWaitBase
    {
        public WaitForEndOfFrame() {}
    }

    // Handle of a running coroutine; the first field holds the native record. The
    // engine creates it without running a constructor.
    public sealed class Coroutine : CoroutineWaitBase
    {
        internal IntPtr m_Ptr;

        private Coroutine() {}

        ~Coroutine()
        {
            ReleaseCoroutine();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReleaseCoroutine();
    }

    // What the engine invokes to step a coroutine whose MoveNext is the interface's: a void
    // method that hands the result back through the reference leaves the invoke nothing to
    // box. Logged stack traces leave its frame out, so they read as if MoveNext were invoked.
    internal static class CoroutineStep
    {
        static void MoveNext(IEnumerator enumerator, ref bool moved)
        {
            moved = enumerator.MoveNext();
        }
    }
}
