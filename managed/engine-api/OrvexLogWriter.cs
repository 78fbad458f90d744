using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace OrvexEngine
{
    public static class LogWriterSetup
    {
        public static void Install() { OrvexLogWriter.Install(); }
    }

    // Passes what scripts write to the console on to the engine log, fragment by fragment.
    internal sealed class OrvexLogWriter : TextWriter
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WriteStringToOrvexLog(string s);

        public static void Install()
        {
            Console.SetOut(new OrvexLogWriter());
        }

        public override void Write(string value) { WriteStringToOrvexLog(value); }

        public override void Write(char value) { WriteStringToOrvexLog(value.ToString()); }

        public override Encoding Encoding { get { return Encoding.UTF8; } }
    }
}
