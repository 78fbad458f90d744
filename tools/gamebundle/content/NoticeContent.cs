using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The once-a-day get notice: the backdrop effect, the character's portrait with its gift of
// coins, and the box with its message, name and blinking tap mark over a tap area that
// returns to the rooms.
public static class NoticeContent
{
	static readonly Color Dark = new Color(0.1f, 0.1f, 0.1f, 1);
	const float PortraitY = 120;

	public static GameObject[] BuildGetNotice()
	{
		GameObject widgets = GameContent.BuildWidgetRoot();
		// The rare character's sparkles come with the level; they draw with the sparkle material.
		GameObject particles = GameObject.Find(GameNames.GetNoticeParticles);
		particles.GetComponent<Renderer>().material = Resources.Load(GameContent.SparkleMaterial, typeof(Material)) as Material;
		GameObject panel = GameContent.Node(GameNames.GetNoticePanel, widgets.transform);

		GameObject tap = GameContent.Button(GameNames.GetNoticeTapArea, panel.transform, 0, 0, 640, 960, null, GameNames.GetNoticeReturnMessage, null);
		tap.AddComponent<ReturnToRoomsButton>();
		tap.GetComponent<UIMessageTrigger>().target = tap;

		GameObject backdrop = GameContent.Node(GameNames.GetNoticeBackdrop, panel.transform);
		backdrop.transform.localPosition = new Vector3(0, PortraitY, 1);
		backdrop.transform.localScale = new Vector3(1600, 1600, 1);
		backdrop.AddComponent<MeshFilter>();
		backdrop.AddComponent<MeshRenderer>();
		SwfMovieBehaviour movie = backdrop.AddComponent<SwfMovieBehaviour>();
		movie.movieName = GameContent.SharedMovie;
		movie.symbolName = "get_effect";

		GameContent.SpriteOn(GameContent.Node(GameNames.GetNoticePortrait, panel.transform), GridListScreen.PortraitSprite(1), 0, PortraitY, 64, 64);
		GameContent.Sprite(panel, GameNames.GetNoticeGiftIconA, "coin", -60, -100, 48, 48);
		GameContent.Sprite(panel, GameNames.GetNoticeGiftIconB, "coin", -20, -100, 32, 32);
		GameContent.Label(panel, GameNames.GetNoticeGiftLabel, "", 60, -100, 40, Color.white);

		GameObject info = GameContent.Node(GameNames.GetNoticeInfoBox, panel.transform);
		info.transform.localPosition = new Vector3(0, -260, 0);
		GameContent.Sprite(info, "InfoPanel", "panel", 0, 0, 560, 200);
		GameContent.Label(info, GameNames.GetNoticeMessageLabel, "", 0, 40, 28, Dark);
		GameContent.Label(info, GameNames.GetNoticeNameLabel, "", 0, -10, 32, Dark);
		GameContent.Sprite(info, GameNames.GetNoticeTapMark, "mark", 240, -70, 32, 32);

		GameContent.Node("GetNotice", widgets.transform).AddComponent<GetNoticeScreen>();
		return new GameObject[] { widgets, particles };
	}
}
