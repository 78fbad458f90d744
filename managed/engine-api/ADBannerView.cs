using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class ADError
    {
        internal int m_Code;
        internal string m_Description;
        internal string m_Reason;

        public int code { get { return m_Code; } }
        public string description { get { return m_Description; } }
        public string reason { get { return m_Reason; } }
    }

    public enum ADPosition
    {
        Manual = 0,
        Top = 1,
        Bottom = 2,
    }

    // The engine's banner record sits in the first field.
    public sealed class ADBannerView
    {
        internal IntPtr bannerWrapper;

        public ADBannerView()
        {
            InitWrapper();
        }

        ~ADBannerView()
        {
            Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitWrapper();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Destroy();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Show();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Hide();

        public extern bool loaded { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ADError error { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool autoSize { [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ADPosition autoPosition { [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
