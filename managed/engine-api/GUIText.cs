using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public class GUIElement : Behaviour
    {
    }

    public sealed class GUIText : GUIElement
    {
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The text's own copy of the material it draws with.
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
