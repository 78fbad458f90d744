using System.IO;
using System.Text;

namespace OrvexEngine
{
    // URL encoding of text and bytes, and the Q encoding of encoded words in multipart headers.
    internal static class WWWUrlCodec
    {
        private static byte[] qHexAlphabet;
        private static byte[] urlHexAlphabet;
        private static byte urlEscape = 0x25;
        private static byte urlSpace = 0x2B;
        private static byte[] urlForbidden;
        private static byte qEscape = 0x3D;
        private static byte qSpace = 0x5F;
        private static byte[] qForbidden;

        static WWWUrlCodec()
        {
            InitTables();
        }

        private static void InitTables()
        {
            qHexAlphabet = Encoding.ASCII.GetBytes("0123456789ABCDEF");
            urlHexAlphabet = Encoding.ASCII.GetBytes("0123456789abcdef");
            urlForbidden = Encoding.ASCII.GetBytes(" \"#$%&'+,/:;<=>?@[\\]^`{|}");
            qForbidden = Encoding.ASCII.GetBytes(" \"#$%&'(),.:;<>=?@[\\]^_`{|}~");
        }

        public static string UrlEncodeText(string text, Encoding encoding)
        {
            byte[] encoded = EncodeBytes(encoding.GetBytes(text), urlEscape, urlSpace, urlForbidden, false);
            return Encoding.ASCII.GetString(encoded, 0, encoded.Length);
        }

        public static byte[] UrlEncodeBytes(byte[] bytes)
        {
            return EncodeBytes(bytes, urlEscape, urlSpace, urlForbidden, false);
        }

        public static string QEncodeText(string text, Encoding encoding)
        {
            byte[] encoded = EncodeBytes(encoding.GetBytes(text), qEscape, qSpace, qForbidden, true);
            return Encoding.ASCII.GetString(encoded, 0, encoded.Length);
        }

        public static byte[] EncodeBytes(byte[] input, byte escape, byte space, byte[] forbidden, bool upperCase)
        {
            using (MemoryStream stream = new MemoryStream(input.Length * 2))
            {
                for (int i = 0; i < input.Length; i++)
                {
                    byte b = input[i];
                    if (b == 0x20)
                        stream.WriteByte(space);
                    else if (b < 0x20 || b > 0x7E || ContainsByte(forbidden, b))
                    {
                        stream.WriteByte(escape);
                        stream.Write(HexPair(b, upperCase ? qHexAlphabet : urlHexAlphabet), 0, 2);
                    }
                    else
                        stream.WriteByte(b);
                }
                return stream.ToArray();
            }
        }

        public static byte[] HexPair(byte value, byte[] alphabet)
        {
            return new byte[] { alphabet[value >> 4], alphabet[value & 15] };
        }

        public static bool ContainsByte(byte[] bytes, byte b)
        {
            for (int i = 0; i < bytes.Length; i++)
                if (bytes[i] == b)
                    return true;
            return false;
        }

        public static bool IsSevenBitText(string text, Encoding encoding)
        {
            return IsSevenBitBytes(encoding.GetBytes(text));
        }

        public static bool IsSevenBitBytes(byte[] bytes)
        {
            for (int i = 0; i < bytes.Length; i++)
                if (bytes[i] < 0x20 || bytes[i] > 0x7E)
                    return false;
            return true;
        }
    }
}
