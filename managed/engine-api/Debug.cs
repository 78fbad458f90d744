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

        static string MessageText(object message) { return message != null ? message.ToString() : "Null"; }

        public static void Log(object message) { Internal_Log(0, MessageText(message), null); }

        public static void Log(object message, Object context) { Internal_Log(0, MessageText(message), context); }

        public static void LogWarning(object message) { Internal_Log(1, MessageText(message), null); }

        public static void LogWarning(object message, Object context) { Internal_Log(1, MessageText(message), context); }

        public static void LogError(object message) { Internal_Log(2, MessageText(message), null); }

        public static void LogError(object message, Object context) { Internal_Log(2, MessageText(message), context); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_Log(int level, string msg, Object obj);
    }
}
