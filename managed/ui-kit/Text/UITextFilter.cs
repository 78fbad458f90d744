using OrvexEngine;

// Accepts, rejects or changes each character typed into the text input beside it.
public class UITextFilter : MonoBehaviour
{
	public enum Rule
	{
		None = 0,
		Integer = 1,
		Decimal = 2,
		Alphanumeric = 3,
		UserName = 4,
		PersonalName = 5,
	}

	const string DecimalPointMarker = ".";
	const string ApostropheMarker = "'";

	public Rule mode = Rule.None;

	// A filter with no input to serve switches itself off.
	public void Start()
	{
		UITextInput input = GetComponent<UITextInput>();
		if (input == null)
		{
			enabled = false;
			return;
		}
		input.charFilter = Validate;
	}

	static bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
	static bool IsLower(char ch) { return ch >= 'a' && ch <= 'z'; }
	static bool IsUpper(char ch) { return ch >= 'A' && ch <= 'Z'; }

	// The character to insert, or 0 to reject it.
	public char Validate(string text, char ch)
	{
		if (!enabled || mode == Rule.None)
			return ch;
		if (text == null)
			text = "";
		switch (mode)
		{
			case Rule.Integer:
			case Rule.Decimal:
				if (IsDigit(ch))
					return ch;
				if (ch == '-' && text.Length == 0)
					return ch;
				if (mode == Rule.Decimal && ch == '.' && text.IndexOf(DecimalPointMarker) < 0)
					return ch;
				return (char)0;
			case Rule.Alphanumeric:
				return IsUpper(ch) || IsLower(ch) || IsDigit(ch) ? ch : (char)0;
			case Rule.UserName:
				if (IsUpper(ch))
					return (char)(ch + 32);
				return IsLower(ch) || IsDigit(ch) ? ch : (char)0;
			case Rule.PersonalName:
				return ValidateName(text, ch);
		}
		return (char)0;
	}

	// Words start upper case and go on lower case; one apostrophe, single spaces.
	static char ValidateName(string text, char ch)
	{
		char last = text.Length > 0 ? text[text.Length - 1] : ' ';
		bool afterBreak = last == ' ' || last == '\'';
		if (IsLower(ch))
			return last == ' ' ? (char)(ch - 32) : ch;
		if (IsUpper(ch))
			return afterBreak ? ch : (char)(ch + 32);
		if (ch == '\'')
			return !afterBreak && text.IndexOf(ApostropheMarker) < 0 ? ch : (char)0;
		if (ch == ' ')
			return !afterBreak ? ch : (char)0;
		return (char)0;
	}
}
