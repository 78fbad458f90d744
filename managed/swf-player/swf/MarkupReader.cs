using System;
using System.Collections.Generic;
using OrvexEngine;

namespace tessmar.swf
{
    // One node of a markup document as the XML reader hands it over: its name and value, the
    // two attributes the markup display reads (null where absent), and its child nodes.
    public class MarkupNode
    {
        public string name;
        public string value;
        public string rgb;
        public string src;
        public List<MarkupNode> children = new List<MarkupNode>();
    }

    // Parses markup with the class library's XML document reader.
    public interface IMarkupReader
    {
        // The document's root element, or null and the reader's message when it is not well formed.
        MarkupNode Read(string document, out string error);
    }

    // The reader lives in an assembly of its own that is loaded by name at the first markup
    // text: the XML library and the class libraries it needs in turn stay out of the process
    // until a movie shows markup, instead of loading with the movie player.
    public static class MarkupReaders
    {
        const string ReaderType = "tessmar.swf.MarkupXmlReader, OrvexSwfMarkup";
        static IMarkupReader reader;
        static bool unavailable;

        // Null, reported once, when the reader's assembly cannot be loaded.
        public static IMarkupReader Reader()
        {
            if (reader != null || unavailable)
                return reader;
            string problem = "is missing";
            try
            {
                Type type = Type.GetType(ReaderType, false);
                if (type != null)
                    reader = Activator.CreateInstance(type) as IMarkupReader;
            }
            catch (Exception e)
            {
                problem = "cannot be loaded (" + e.Message + ")";
            }
            if (reader == null)
            {
                unavailable = true;
                Debug.LogError("The markup reader '" + ReaderType + "' " + problem + ": markup text is shown as plain text");
            }
            return reader;
        }
    }
}
