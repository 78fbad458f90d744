using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class Debug
    {
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color) { DrawLine(start, end, color, 0.0f); }

        public static void DrawLine(Vector3 start, Vector3 end) { DrawLine(start, end, Color.white, 0.0f); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();

        // Only Log has a placeholder: a null warning or error fails on its ToString.
        public static void Log(object message) { Internal_Log(0, message != null ? message.ToString() : "Null", null); }

        public static void Log(object message, Object context) { Internal_Log(0, message != null ? message.ToString() : "Null", context); }

        public static void LogWarning(object message) { Internal_Log(1, message.ToString(), null); }

        public static void LogWarning(object message, Object context) { Internal_Log(1, message.ToString(), context); }

        public static void LogError(object message) { Internal_Log(2, message.ToString(), null); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_Log(int level, string msg, Object obj);
    }
}
