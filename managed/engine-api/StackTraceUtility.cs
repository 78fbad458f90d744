using System;
using System.Diagnostics;
using System.Text;

namespace OrvexEngine
{
    // Turns managed frames and exceptions into the text that the engine appends to
    // its log entries; the engine calls these methods by name.
    public static class StackTraceUtility
    {
        static string projectRoot = "";

        const string LineBreak = "\n";
        const string LocationOpener = " (at ";
        const string LocationCloser = ")";
        const string ChainMarker = "Rethrow as ";
        const string WrapperFramePrefix = "  at (wrapper ";
        const string RuntimeLocationMarker = "  in ";
        const string StepFrame = "  at OrvexEngine.CoroutineStep.MoveNext (";
        const string StopPrefix = "OrvexEngine.StackTraceUtility:ExtractStackTrace ()";

        internal static void SetProjectFolder(string folder)
        {
            projectRoot = folder;
        }

        public static string ExtractStackTrace()
        {
            return FormatStackFrames(new StackTrace(1, true));
        }

        internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
        {
            if (exceptiono == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptiono as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string trace = "";
            while (exception != null)
            {
                if (trace.Length == 0)
                    trace = WithoutStepFrame(exception.StackTrace);
                else
                    trace = WithoutStepFrame(exception.StackTrace) + LineBreak + trace;

                string name = exception.GetType().Name;
                string text = exception.Message;
                if (text != null && text.Trim().Length != 0)
                    name = name + ": " + text;
                message = name;
                if (exception.InnerException != null)
                    trace = ChainMarker + name + LineBreak + trace;
                exception = exception.InnerException;
            }
            builder.Append(trace + LineBreak);
            builder.Append(FormatStackFrames(new StackTrace(1, true)));
            stackTrace = builder.ToString();
        }

        // The frame of the engine's coroutine stepping, with the line break that joins it.
        static string WithoutStepFrame(string trace)
        {
            if (trace == null)
                return null;
            int at = trace.IndexOf(StepFrame, StringComparison.Ordinal);
            if (at < 0 || (at > 0 && trace[at - 1] != '\n'))
                return trace;
            int end = trace.IndexOf('\n', at);
            if (at > 0)
                return trace.Substring(0, at - 1) + (end < 0 ? "" : trace.Substring(end));
            return end < 0 ? "" : trace.Substring(end + 1);
        }

        public static string ExtractStringFromException(object exception)
        {
            string message = "";
            string stackTrace = "";
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + LineBreak + stackTrace;
        }

        // Cleans a raw runtime trace for display: drops empty and runtime-internal
        // lines, and rewrites the runtime's "in file:line" locations as " (at file:line)".
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return String.Empty;
            string[] raw = oldString.Split('\n');
            string[] lines = new string[raw.Length];
            StringBuilder builder = new StringBuilder(oldString.Length);
            for (int i = 0; i < lines.Length; i++)
                lines[i] = raw[i].Trim();
            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0)
                    continue;
                // The runtime indents its wrapper frames: only the untrimmed line shows the prefix.
                if (raw[i].StartsWith(WrapperFramePrefix))
                    continue;
                if (stripEngineInternalInformation && line.StartsWith(StopPrefix))
                    break;
                if (stripEngineInternalInformation && i < lines.Length - 1 && IsFilteredFrame(line))
                {
                    if (IsFilteredFrame(lines[i + 1]))
                        continue;
                    int cut = line.IndexOf(" (at");
                    if (cut != -1)
                        line = line.Substring(0, cut);
                }
                if (line.IndexOf("(wrapper managed-to-native)") != -1)
                    continue;
                if (line.IndexOf("(wrapper delegate-invoke)") != -1)
                    continue;
                if (line.IndexOf("at <0x00000> <unknown method>") != -1)
                    continue;
                if (stripEngineInternalInformation && line.StartsWith("[") && line.EndsWith("]"))
                    continue;
                if (line.StartsWith("at "))
                    line = line.Remove(0, 3);
                int span = line.IndexOf("[0x");
                if (span != -1)
                {
                    int end = line.IndexOf("]", span);
                    if (end > span)
                        line = line.Remove(span, end - span + 1);
                }
                // The span's removal leaves two spaces before the runtime's location.
                line = line.Replace("  in <filename unknown>:0", "");
                if (projectRoot.Length != 0)
                    line = line.Replace(projectRoot, "");
                line = line.Replace('\\', '/');
                int location = line.LastIndexOf(RuntimeLocationMarker);
                if (location != -1)
                {
                    line = line.Remove(location, RuntimeLocationMarker.Length);
                    line = line.Insert(location, LocationOpener);
                    line = line + LocationCloser;
                }
                builder.Append(line + LineBreak);
            }
            return builder.ToString();
        }

        // Frames of the engine API, of the class library's reflective invocation (the reflection
        // namespace, and the runtime type and handle classes in the formatted form) and of the
        // runtime's own classes, as this class formats them ("Type:Method") and as the runtime
        // writes them ("at Type.Method"); a run of them keeps only its last, the one nearest
        // the script.
        static readonly string[] FilteredFramePrefixes = {
            "OrvexEngine.",
            "at System.Re",
            "at Mono",
            "System.Reflection",
            "System.Ru",
            "at OrvexEngine.",
        };

        internal static bool IsFilteredFrame(object name)
        {
            string text = (string)name;
            for (int i = 0; i < FilteredFramePrefixes.Length; i++)
                if (text.StartsWith(FilteredFramePrefixes[i]))
                    return true;
            return false;
        }

        internal static string FormatStackFrames(StackTrace stackTrace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                System.Reflection.MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                // The engine's coroutine-step helper is no frame of the script's: the trace reads as
                // if the engine invoked the enumerator's MoveNext itself.
                if (type == null || type == typeof(CoroutineStep))
                    continue;
                if (type.Namespace != null && type.Namespace.Length != 0)
                    builder.Append(type.Namespace + ".");
                builder.Append(type.Name + ":" + method.Name + "(");
                System.Reflection.ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; p++)
                {
                    if (p != 0)
                        builder.Append(", ");
                    builder.Append(parameters[p].ParameterType.Name);
                }
                builder.Append(")");
                string file = frame.GetFileName();
                if (file != null && !(type.Name == "Debug" && type.Namespace == "OrvexEngine"))
                {
                    if (projectRoot.Length != 0 && file.StartsWith(projectRoot))
                        file = file.Substring(projectRoot.Length);
                    builder.Append(LocationOpener + file + ":" + frame.GetFileLineNumber() + LocationCloser);
                }
                builder.Append(LineBreak);
            }
            return builder.ToString();
        }
    }
}
