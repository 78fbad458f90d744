using System;
using System.Reflection;

namespace OrvexEngine
{
    // Calls script methods by name through reflection when the engine cannot pass
    // the argument directly; reflection picks the overload and converts.
    internal static class SetupCoroutine
    {
        static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = null;
            if (variable != null)
                args = new object[] { variable };
            return behaviour.GetType().InvokeMember(name, (BindingFlags)0x134, null, behaviour, args, null, null, null);
        }

        static object InvokeStatic(Type klass, string name, object variable)
        {
            object[] args = null;
            if (variable != null)
                args = new object[] { variable };
            return klass.InvokeMember(name, (BindingFlags)0x138, null, null, args, null, null, null);
        }
    }
}
