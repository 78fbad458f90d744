using System.Xml;

namespace tessmar.swf
{
    // The markup display's XML reading, kept apart from the movie player (see MarkupReaders).
    public class MarkupXmlReader : IMarkupReader
    {
        public MarkupNode Read(string document, out string error)
        {
            XmlDocument parsed = new XmlDocument();
            try
            {
                parsed.LoadXml(document);
            }
            catch (XmlException e)
            {
                error = e.Message;
                return null;
            }
            error = null;
            return Convert(parsed.DocumentElement);
        }

        static MarkupNode Convert(XmlNode node)
        {
            MarkupNode converted = new MarkupNode();
            converted.name = node.Name;
            converted.value = node.Value;
            if (node.Attributes != null)
            {
                XmlAttribute rgb = node.Attributes["rgb"];
                XmlAttribute src = node.Attributes["src"];
                converted.rgb = rgb != null ? rgb.Value : null;
                converted.src = src != null ? src.Value : null;
            }
            foreach (XmlNode child in node.ChildNodes)
                converted.children.Add(Convert(child));
            return converted;
        }
    }
}
