using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace OrvexEngine
{
    // Form fields as a POST body: multipart when the form carries files, else URL-encoded.
    public sealed class WWWPostForm
    {
        private List<byte[]> formData = new List<byte[]>();
        private List<string> fieldNames = new List<string>();
        private List<string> fileNames = new List<string>();
        private List<string> types = new List<string>();
        private byte[] boundary = new byte[0];
        private bool containsFiles;

        public Hashtable GetHeaderTable()
        {
            Hashtable table = new Hashtable();
            if (containsFiles)
                table["Content-Type"] = "multipart/form-data; boundary=\"" + Encoding.UTF8.GetString(boundary, 0, boundary.Length) + "\"";
            else
                table["Content-Type"] = "application/x-www-form-urlencoded";
            return table;
        }

        public byte[] BuildBody()
        {
            return containsFiles ? BuildMultipartBody() : BuildUrlEncodedBody();
        }

        private static void Write(MemoryStream stream, byte[] bytes)
        {
            stream.Write(bytes, 0, bytes.Length);
        }

        // Names that are not plain printable ASCII, or that look like an encoded word, are sent
        // as an encoded word.
        private static string EncodeName(string name)
        {
            if (!WWWUrlCodec.IsSevenBitText(name, Encoding.UTF8) || name.IndexOf("=?") > -1)
                return "=?" + Encoding.UTF8.HeaderName + "?Q?" + WWWUrlCodec.QEncodeText(name, Encoding.UTF8) + "?=";
            return name;
        }

        private byte[] BuildMultipartBody()
        {
            byte[] dashes = Encoding.ASCII.GetBytes("--");
            byte[] lineEnd = Encoding.ASCII.GetBytes("\r\n");
            byte[] contentType = Encoding.ASCII.GetBytes("Content-Type: ");
            byte[] disposition = Encoding.ASCII.GetBytes("Content-Disposition: form-data; name=\"");
            byte[] quote = Encoding.ASCII.GetBytes("\"");
            byte[] fileName = Encoding.ASCII.GetBytes("; filename=\"");
            using (MemoryStream stream = new MemoryStream(1024))
            {
                for (int i = 0; i < formData.Count; i++)
                {
                    Write(stream, lineEnd);
                    Write(stream, dashes);
                    Write(stream, boundary);
                    Write(stream, lineEnd);
                    Write(stream, contentType);
                    Write(stream, Encoding.UTF8.GetBytes(types[i]));
                    Write(stream, lineEnd);
                    Write(stream, disposition);
                    Write(stream, Encoding.UTF8.GetBytes(EncodeName(fieldNames[i])));
                    Write(stream, quote);
                    if (fileNames[i] != null)
                    {
                        Write(stream, fileName);
                        Write(stream, Encoding.UTF8.GetBytes(EncodeName(fileNames[i])));
                        Write(stream, quote);
                    }
                    Write(stream, lineEnd);
                    Write(stream, lineEnd);
                    Write(stream, formData[i]);
                }
                Write(stream, lineEnd);
                Write(stream, dashes);
                Write(stream, boundary);
                Write(stream, dashes);
                Write(stream, lineEnd);
                return stream.ToArray();
            }
        }

        private byte[] BuildUrlEncodedBody()
        {
            byte[] ampersand = Encoding.ASCII.GetBytes("&");
            byte[] equals = Encoding.ASCII.GetBytes("=");
            using (MemoryStream stream = new MemoryStream(1024))
            {
                for (int i = 0; i < formData.Count; i++)
                {
                    byte[] name = WWWUrlCodec.UrlEncodeBytes(Encoding.UTF8.GetBytes(fieldNames[i]));
                    byte[] value = WWWUrlCodec.UrlEncodeBytes(formData[i]);
                    if (i > 0)
                        Write(stream, ampersand);
                    Write(stream, name);
                    Write(stream, equals);
                    Write(stream, value);
                }
                return stream.ToArray();
            }
        }
    }
}
