using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

// JSON text to plain values (dictionaries, lists, strings, longs, doubles, bools, null) and
// back. Structural errors make the whole result null; so does nesting deeper than MaxDepth,
// so hostile text cannot exhaust the stack.
public static class JsonCodec
{
	public const int MaxDepth = 200;

	public static object Deserialize(string json)
	{
		if (json == null)
			return null;
		using (Parser parser = new Parser(json))
			return parser.ParseTop();
	}

	public static string Serialize(object value)
	{
		Serializer serializer = new Serializer();
		serializer.SerializeValue(value);
		return serializer.Text;
	}

	sealed class Parser : IDisposable
	{
		enum Token { None, CurlyOpen, CurlyClose, SquareOpen, SquareClose, Colon, Comma, String, Number, True, False, Null }

		const string WhiteSpace = " \t\n\r";
		const string WordBreak = " \t\n\r{}[],:\"";
		static Dictionary<string, Token> keywords;

		StringReader json;
		int depth;
		bool failed;

		public Parser(string text) { json = new StringReader(text); }

		public void Dispose()
		{
			json.Dispose();
			json = null;
		}

		public object ParseTop()
		{
			object value = ParseValue();
			return failed ? null : value;
		}

		static Dictionary<string, Token> Keywords
		{
			get
			{
				if (keywords == null)
				{
					Dictionary<string, Token> table = new Dictionary<string, Token>();
					table["false"] = Token.False;
					table["true"] = Token.True;
					table["null"] = Token.Null;
					keywords = table;
				}
				return keywords;
			}
		}

		// Convert.ToChar(-1) raises at the end of the text, as the grammar's reader does.
		char PeekChar { get { return Convert.ToChar(json.Peek()); } }
		char NextChar { get { return Convert.ToChar(json.Read()); } }
		bool AtEnd { get { return json.Peek() == -1; } }

		object Fail()
		{
			failed = true;
			return null;
		}

		Dictionary<string, object> ParseObject()
		{
			Dictionary<string, object> table = new Dictionary<string, object>();
			json.Read();
			while (!failed)
			{
				switch (NextToken)
				{
				case Token.None:
					Fail();
					return null;
				case Token.CurlyClose:
					return table;
				case Token.Comma:
					continue;
				default:
					string name = ParseString();
					if (name == null || NextToken != Token.Colon)
					{
						Fail();
						return null;
					}
					json.Read();
					table[name] = ParseValue();
					break;
				}
			}
			return null;
		}

		List<object> ParseArray()
		{
			List<object> array = new List<object>();
			json.Read();
			while (!failed)
			{
				Token token = NextToken;
				switch (token)
				{
				case Token.None:
				case Token.Colon:
					// The tokenizer leaves a colon unread: an array cannot step over it.
					Fail();
					return null;
				case Token.SquareClose:
					return array;
				case Token.Comma:
					continue;
				default:
					array.Add(ParseByToken(token));
					break;
				}
			}
			return null;
		}

		object ParseValue() { return ParseByToken(NextToken); }

		object ParseByToken(Token token)
		{
			switch (token)
			{
			case Token.String:
				return ParseString();
			case Token.Number:
				return ParseNumber();
			case Token.CurlyOpen:
				return Nested(true);
			case Token.SquareOpen:
				return Nested(false);
			case Token.True:
				return true;
			case Token.False:
				return false;
			default:
				return null;
			}
		}

		object Nested(bool isObject)
		{
			if (depth >= MaxDepth)
				return Fail();
			++depth;
			object value = isObject ? (object)ParseObject() : ParseArray();
			--depth;
			return value;
		}

		string ParseString()
		{
			StringBuilder text = new StringBuilder();
			json.Read();
			while (!AtEnd)
			{
				char c = NextChar;
				if (c == '"')
					break;
				if (c != '\\')
				{
					text.Append(c);
					continue;
				}
				if (AtEnd)
					break;
				c = NextChar;
				switch (c)
				{
				case '"':
				case '\\':
				case '/':
					text.Append(c);
					break;
				case 'b': text.Append('\b'); break;
				case 'f': text.Append('\f'); break;
				case 'n': text.Append('\n'); break;
				case 'r': text.Append('\r'); break;
				case 't': text.Append('\t'); break;
				case 'u':
					char[] hex = new char[4];
					for (int i = 0; i < 4; i++)
						hex[i] = NextChar;
					text.Append((char)int.Parse(new string(hex), NumberStyles.AllowHexSpecifier, CultureInfo.InvariantCulture));
					break;
				}
			}
			return text.ToString();
		}

		object ParseNumber()
		{
			string word = NextWord;
			if (word.IndexOf('.') == -1)
			{
				long integer;
				long.TryParse(word, NumberStyles.Integer, CultureInfo.InvariantCulture, out integer);
				return integer;
			}
			double real;
			double.TryParse(word, NumberStyles.Float, CultureInfo.InvariantCulture, out real);
			return real;
		}

		void EatWhitespace()
		{
			while (WhiteSpace.IndexOf(PeekChar) != -1)
			{
				json.Read();
				if (AtEnd)
					break;
			}
		}

		string NextWord
		{
			get
			{
				StringBuilder word = new StringBuilder();
				while (WordBreak.IndexOf(PeekChar) == -1)
				{
					word.Append(NextChar);
					if (AtEnd)
						break;
				}
				return word.ToString();
			}
		}

		Token NextToken
		{
			get
			{
				EatWhitespace();
				if (AtEnd)
					return Token.None;
				switch (PeekChar)
				{
				case '{':
					return Token.CurlyOpen;
				case '}':
					json.Read();
					return Token.CurlyClose;
				case '[':
					return Token.SquareOpen;
				case ']':
					json.Read();
					return Token.SquareClose;
				case ',':
					json.Read();
					return Token.Comma;
				case '"':
					return Token.String;
				case ':':
					return Token.Colon;
				case '-':
				case '0': case '1': case '2': case '3': case '4':
				case '5': case '6': case '7': case '8': case '9':
					return Token.Number;
				}
				Token keyword;
				return Keywords.TryGetValue(NextWord, out keyword) ? keyword : Token.None;
			}
		}
	}

	sealed class Serializer
	{
		StringBuilder builder = new StringBuilder();

		public string Text { get { return builder.ToString(); } }

		public void SerializeValue(object value)
		{
			IList list;
			IDictionary dictionary;
			if (value == null)
				builder.Append("null");
			else if (value is string)
				SerializeString((string)value);
			else if (value is bool)
				builder.Append((bool)value ? "true" : "false");
			else if ((list = value as IList) != null)
				SerializeArray(list);
			else if ((dictionary = value as IDictionary) != null)
				SerializeObject(dictionary);
			else if (value is char)
				SerializeString(new string((char)value, 1));
			else
				SerializeOther(value);
		}

		void SerializeObject(IDictionary dictionary)
		{
			bool first = true;
			builder.Append('{');
			foreach (object key in dictionary.Keys)
			{
				if (!first)
					builder.Append(',');
				SerializeString(key.ToString());
				builder.Append(':');
				SerializeValue(dictionary[key]);
				first = false;
			}
			builder.Append('}');
		}

		void SerializeArray(IList array)
		{
			bool first = true;
			builder.Append('[');
			foreach (object element in array)
			{
				if (!first)
					builder.Append(',');
				SerializeValue(element);
				first = false;
			}
			builder.Append(']');
		}

		void SerializeString(string text)
		{
			builder.Append('"');
			foreach (char c in text)
			{
				switch (c)
				{
				case '"': builder.Append("\\\""); break;
				case '\\': builder.Append("\\\\"); break;
				case '\b': builder.Append("\\b"); break;
				case '\f': builder.Append("\\f"); break;
				case '\n': builder.Append("\\n"); break;
				case '\r': builder.Append("\\r"); break;
				case '\t': builder.Append("\\t"); break;
				default:
					if (c < 32 || c >= 127)
						builder.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
					else
						builder.Append(c);
					break;
				}
			}
			builder.Append('"');
		}

		void SerializeOther(object value)
		{
			if (value is float || value is int || value is uint || value is long || value is double || value is sbyte ||
				value is byte || value is short || value is ushort || value is ulong || value is decimal)
				builder.Append(Convert.ToString(value, CultureInfo.InvariantCulture));
			else
				SerializeString(value.ToString());
		}
	}
}
