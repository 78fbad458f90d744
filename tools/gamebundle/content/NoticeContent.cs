using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The notice scene of a completed room and of the finale, and the once-a-day get notice: the
// backdrop effect, the character's portrait with its gift of coins, and the box with its
// message, name and blinking tap mark over a tap area that returns to the rooms.
public static class NoticeContent
{
	static readonly Color Dark = new Color(0.1f, 0.1f, 0.1f, 1);
	const float PortraitY = 120;
	const float RowY = -300;
	// The finale's movie: a stage pixel four of the root's.
	const float FinaleScale = 400;
	public const string FinaleSymbol = "finale";

	// The notice scene, as its screen and controller find it by name: the row of the room's
	// characters, the room's card that zooms up (drawn from an atlas of its own, which a room's
	// notice atlas replaces), and the finale's parade with its movie, each with a blinking tap
	// mark. Taps: the begin area behind everything registers the dialog and begins, the card
	// goes on, the parade's tap area finishes.
	public static GameObject[] Build()
	{
		GameObject widgets = GameContent.BuildWidgetRoot();
		int room = (int)GameDataManager.GetCurrentRoom();
		if (room < 1 || room > 9)
			room = 1;
		GameObject controller = GameContent.Node(GameNames.NoticeControllerObject, null);
		GameObject screen = GameContent.Node(GameNames.NoticeScreenObject, null);

		GameObject begin = GameContent.Button(GameNames.NoticeBeginArea, widgets.transform, 0, 0, 640, 960,
			controller, GameNames.NoticeRegisterMessage, null);
		begin.transform.localPosition = new Vector3(0, 0, 5);
		Trigger(begin, screen, GameNames.NoticeBeginMessage);

		UISpriteAtlas cardAtlas = GameContent.NewAtlas(GameContent.Node("NoticeAtlas", widgets.transform));
		UISprite atlasSprite = GameContent.SpriteOn(GameContent.Node(GameNames.NoticeAtlasSprite, widgets.transform), "white", 0, 0, 1, 1);
		atlasSprite.SetAtlas(cardAtlas);
		atlasSprite.SetAlpha(0);

		GameObject row = GameContent.Node(GameNames.NoticeRow, widgets.transform);
		row.transform.localPosition = new Vector3(0, RowY, 0);
		// The screen lays the icons out from their left edges.
		for (int k = 0; k < NoticeScreen.RowLength; ++k)
			GameContent.SpriteOn(GameContent.Node(GameNames.NoticeRowIconPrefix + k, row.transform), GridListScreen.PortraitSprite(1), 0, 0, 1, 1)
				.SetPivot(UIWidgetPivot.Left);

		GameObject cardRoot = GameContent.Node(GameNames.NoticeCardRoot, widgets.transform);
		GameObject card = GameContent.Button(GameNames.NoticeCard, cardRoot.transform, 0, 0, 10, 10,
			controller, GameNames.NoticeGoOnMessage, null);
		UISprite image = GameContent.SpriteOn(GameContent.Node(GameNames.NoticeCardImage, card.transform), "room_button_" + room, 0, 0, 1, 1);
		image.SetAtlas(cardAtlas);
		GameContent.SpriteOn(GameContent.Node(GameNames.NoticeCardTapMark, card.transform), "mark", 230, -240, 40, 40);
		GameContent.SpriteOn(GameContent.Node(GameNames.NoticeCardExtra, cardRoot.transform), "star", 31, 360, 48, 48).SetAtlas(cardAtlas);

		GameObject parade = GameContent.Node(GameNames.NoticeParadeRoot, widgets.transform);
		GameObject movie = GameContent.Node(GameNames.NoticeParadeMovie, parade.transform);
		movie.transform.localPosition = new Vector3(0, 120, 0);
		movie.transform.localScale = new Vector3(FinaleScale, FinaleScale, 1);
		movie.AddComponent<MeshFilter>();
		movie.AddComponent<MeshRenderer>();
		SwfMovieBehaviour player = movie.AddComponent<SwfMovieBehaviour>();
		player.movieName = GameContent.SharedMovie;
		player.symbolName = FinaleSymbol;
		GameContent.SpriteOn(GameContent.Node(GameNames.NoticeParadeTemplate, parade.transform), GridListScreen.PortraitSprite(1), 0, -300, 1, 1);
		GameObject tapArea = GameContent.Button(GameNames.NoticeParadeTapArea, parade.transform, 0, 0, 640, 960,
			controller, GameNames.NoticeFinishMessage, null);
		GameContent.SpriteOn(GameContent.Node(GameNames.NoticeParadeTapMark, tapArea.transform), "mark", 240, -400, 40, 40);

		controller.AddComponent<NoticeController>();
		screen.AddComponent<NoticeScreen>();
		return new GameObject[] { widgets, controller, screen };
	}

	static void Trigger(GameObject on, GameObject target, string message)
	{
		UIMessageTrigger trigger = on.AddComponent<UIMessageTrigger>();
		trigger.target = target;
		trigger.messageName = message;
	}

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
