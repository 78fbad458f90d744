using OrvexEngine;

// Share pages of three web services, opened in the system browser with the text to share.
// The fixed parts are written as they stand; the shared texts are escaped.
public static class ShareUrlHelper
{
	public const string FirstServiceBase = "https://share-one.example.org/post?text=";
	public const string FirstServiceSuffix = " #kelmar";
	public const string SecondServiceBase = "https://share-two.example.org/share";
	public const string SecondServicePageParameter = "?u=";
	public const string SecondServiceTextParameter = "&t=";
	public const string SecondServiceEnd = "&src=game";
	public const string ThirdServiceBase = "https://share-three.example.org/compose?status=";
	public const string ThirdServiceSuffix = " #kelmar";
	public const string GamePageURL = "https://game.example.org/kelmar/";

	public static void OpenShareUrl(string text)
	{
		GameBootstrap.OpenURL(FirstServiceUrl(text));
	}

	public static void OpenPageShareUrl(string text)
	{
		GameBootstrap.OpenURL(PageServiceUrl(text));
	}

	public static void OpenSecondTextShareUrl(string text)
	{
		GameBootstrap.OpenURL(ThirdServiceUrl(text));
	}

	public static string FirstServiceUrl(string text) { return FirstServiceBase + WWW.EscapeURL(text + FirstServiceSuffix); }

	public static string PageServiceUrl(string text)
	{
		return SecondServiceBase + SecondServicePageParameter + WWW.EscapeURL(GamePageURL) + SecondServiceTextParameter +
			WWW.EscapeURL(text) + SecondServiceEnd;
	}

	public static string ThirdServiceUrl(string text) { return ThirdServiceBase + WWW.EscapeURL(text + ThirdServiceSuffix); }
}
