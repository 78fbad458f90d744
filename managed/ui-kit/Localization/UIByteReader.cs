using System.Collections.Generic;
using System.Text;
using OrvexEngine;

// Reads lines and "key = value" tables from an asset's raw bytes.
public class UIByteReader
{
	byte[] buffer;
	int offset;

	public UIByteReader(byte[] bytes) { buffer = bytes; }

	public UIByteReader(TextAsset asset) { buffer = asset != null ? asset.bytes : null; }

	public bool CanRead() { return buffer != null && offset < buffer.Length; }

	// Control bytes (line ends, empty lines) before a line are skipped; the line ends at the
	// next line feed or carriage return. Null at the end.
	public string ReadLine()
	{
		if (buffer == null)
			return null;
		int length = buffer.Length;
		while (offset < length && buffer[offset] < 32)
			++offset;
		if (offset >= length)
		{
			offset = length;
			return null;
		}
		int start = offset;
		while (offset < length && buffer[offset] != 10 && buffer[offset] != 13)
			++offset;
		string line = Encoding.UTF8.GetString(buffer, start, offset - start);
		if (offset < length)
			++offset;
		return line;
	}

	// A line splits at its first '='; both sides are trimmed. Lines without '=' or with an
	// empty side are skipped; a key given again replaces its earlier value.
	public Dictionary<string, string> ReadDictionary()
	{
		Dictionary<string, string> table = new Dictionary<string, string>();
		while (CanRead())
		{
			string line = ReadLine();
			if (line == null)
				break;
			int split = line.IndexOf('=');
			if (split <= 0 || split == line.Length - 1)
				continue;
			table[line.Substring(0, split).Trim()] = line.Substring(split + 1).Trim();
		}
		return table;
	}
}
