using OrvexEngine;

// Where the scripts and the widget kit would log or draw debug lines: each hook takes its
// arguments and does nothing, so callers rely on nothing but its returning.
public static class LogStub
{
	public static void LogFirst(object message) { }
	public static void LogFirstWithContext(object message, Object context) { }
	public static void LogSecond(object message) { }
	public static void LogSecondWithContext(object message, Object context) { }
	public static void LogThird(object message) { }
	public static void LogThirdWithContext(object message, Object context) { }
	public static void DebugDraw(Vector3 start, Vector3 end, Color color) { }
	// Kept beside the hooks above for scripts that would call them; nothing does.
	public static void Mark() { }
	public static void Flush() { }
	public static void BeginBlock() { }
	public static void EndBlock() { }
	public static void LogException(object exception) { }
	public static void LogOnce(object message) { }
}
