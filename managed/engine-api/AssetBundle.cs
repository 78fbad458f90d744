using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class AssetBundle : Object
    {
        public Object Load(string name) { return Load(name, typeof(Object)); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object Load(string name, Type type);
    }

    // The native operation holds a reference to the bundle it created.
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
        public AssetBundleCreateRequest() {}

        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed class AssetBundleRequest : AsyncOperation
    {
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;

        public AssetBundleRequest() {}
    }
}
