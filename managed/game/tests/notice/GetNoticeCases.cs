using System.Collections.Generic;
using OrvexEngine;
using RoomFixtures;
using UiKitFixtures;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

namespace NoticeFixtures
{
	// The get notice screen built in code with the objects it finds by name; the panel's tap
	// area carries the return button, wired as the scene does.
	public static class GetNotice
	{
		public static GetNoticeScreen Screen;
		public static GameObject TapArea;
		static readonly List<GameObject> built = new List<GameObject>();
		public const float PortraitY = 40;

		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			if (parent != null)
				go.transform.parent = parent;
			else
				built.Add(go);
			go.transform.localPosition = Vector3.zero;
			return go;
		}

		static UISprite Sprite(string name, Transform parent)
		{
			UISprite sprite = Node(name, parent).AddComponent<UISprite>();
			sprite.SetAtlas(Portraits.Atlas());
			return sprite;
		}

		// The screen wakes at once and starts on the next frame.
		public static GetNoticeScreen Build()
		{
			Notice.TearDown();
			TearDown();
			Shared.Ensure();
			Node(GameNames.GetNoticeParticles, null).AddComponent<ParticleSystem>();
			GameObject panel = Node(GameNames.GetNoticePanel, null);
			panel.AddComponent<UIRenderPanel>();
			TapArea = Node(GameNames.GetNoticeTapArea, panel.transform);
			TapArea.AddComponent<BoxCollider>().size = new Vector3(640, 960, 1);
			TapArea.AddComponent<ReturnToRoomsButton>();
			UIMessageTrigger trigger = TapArea.AddComponent<UIMessageTrigger>();
			trigger.target = TapArea;
			trigger.messageName = GameNames.GetNoticeReturnMessage;
			GameObject info = Node(GameNames.GetNoticeInfoBox, panel.transform);
			Node(GameNames.GetNoticeMessageLabel, info.transform).AddComponent<UITextWidget>().SetText("message");
			Node(GameNames.GetNoticeNameLabel, info.transform).AddComponent<UITextWidget>().SetText("name");
			Sprite(GameNames.GetNoticeTapMark, info.transform);
			Sprite(GameNames.GetNoticePortrait, panel.transform).transform.localPosition = new Vector3(0, PortraitY, 0);
			Sprite(GameNames.GetNoticeGiftIconA, panel.transform);
			Sprite(GameNames.GetNoticeGiftIconB, panel.transform);
			Node(GameNames.GetNoticeGiftLabel, panel.transform).AddComponent<UITextWidget>().SetText("gift");
			GameObject backdrop = Node(GameNames.GetNoticeBackdrop, panel.transform);
			backdrop.AddComponent<MeshFilter>();
			backdrop.AddComponent<MeshRenderer>();
			SwfMovieBehaviour movie = backdrop.AddComponent<SwfMovieBehaviour>();
			movie.movieName = "Notice";
			movie.symbolName = "backdrop";
			movie.loop = false;
			Screen = Node("GetNotice", null).AddComponent<GetNoticeScreen>();
			return Screen;
		}

		public static void TearDown()
		{
			foreach (GameObject go in built)
			{
				if (go != null)
					Object.DestroyImmediate(go);
			}
			built.Clear();
		}

		// A seed under which the screen's draw gives this character.
		public static int SeedFor(int id)
		{
			for (int seed = 1; seed < 100000; ++seed)
			{
				RoomHost.Seed(seed);
				if (GetNoticeScreen.PickKelmar() == id)
					return seed;
			}
			return -1;
		}
	}

	public static class GetNoticeCases
	{
		// Only the characters of rooms 1-8 are drawn, each of them.
		public static string DrawsOnlyRoomsOneToEight()
		{
			Failures f = new Failures();
			RoomHost.Seed(11);
			bool[] seen = new bool[55];
			for (int i = 0; i < 5000; ++i)
			{
				int id = GetNoticeScreen.PickKelmar();
				f.Check(id >= 1 && id <= 48, "drawn " + id);
				if (id >= 1 && id <= 54)
					seen[id] = true;
			}
			for (int id = 1; id <= 48; ++id)
				f.Check(seen[id], "never drew " + id);
			return f.ToString();
		}

		// Woken, everything is hidden; the gift is paid in the first step, the portrait fades
		// in after 0.5 s over 1.5 s, the pop-up stays 1.5 s and fades over 1.5 s while the
		// information box shows; only a rare character brings the effect.
		public static string SequenceOfARareAndACommonCharacter()
		{
			Failures f = new Failures();
			int rare = 0, common = 0;
			for (int id = 1; id <= 48 && (rare == 0 || common == 0); ++id)
			{
				if (MasterData.Kelmars[id].Rare && rare == 0)
					rare = id;
				else if (!MasterData.Kelmars[id].Rare && common == 0)
					common = id;
			}
			foreach (int id in new int[] { rare, common })
				f.Append(Sequence(id));
			return f.ToString();
		}

		static string Sequence(int id)
		{
			Failures f = new Failures();
			KelmarParameters k = MasterData.Kelmars[id];
			string c = "character " + id + ": ";
			Shared.Settle();
			Shared.FreshState(1);
			GameDataManager.AddMoney(1000, false);
			int seed = GetNotice.SeedFor(id);
			GetNoticeScreen s = GetNotice.Build();
			f.Check(!s.portrait.enabled && !s.giftIconA.enabled && !s.giftIconB.enabled && !s.giftLabel.enabled, c + "hidden when woken");
			f.Check(!s.infoBox.gameObject.active && !s.panelCollider.enabled && !s.particles.gameObject.active, c + "no box, tap or effect when woken");
			f.Check(!s.backdrop.rootClip.visible, c + "backdrop hidden");
			f.Equal("", s.nameLabel.GetText() + s.messageLabel.GetText() + s.giftLabel.GetText(), c + "labels cleared");
			f.Near(GetNotice.PortraitY, s.portraitY, 0.001f, c + "portrait height kept");

			RoomHost.Seed(seed);
			Notice.Frames(1);
			f.Equal(id, s.kelmarId, c + "drawn");
			f.Equal(1000 + k.GetBonus, GameDataManager.GetMoney(), c + "gift paid at once");
			f.Equal(k.GetBonus.ToString(), s.giftLabel.GetText(), c + "gift label");
			f.Equal(k.Name + k.NameSuffix, s.nameLabel.GetText(), c + "name label");
			f.Equal(k.GetMessage, s.messageLabel.GetText(), c + "message label");
			f.Equal(GridListScreen.PortraitSprite(id), s.portrait.GetSpriteName(), c + "portrait");
			f.Near(2 * Portraits.Width(id), s.portrait.transform.localScale.x, 0.001f, c + "portrait width");
			f.Near(2 * Portraits.Height(id), s.portrait.transform.localScale.y, 0.001f, c + "portrait height");
			f.Check(s.backdrop.rootClip.visible && s.backdrop.rootClip.looping, c + "backdrop shown and looping");
			f.Check(!s.portrait.enabled, c + "portrait waits");

			float t0 = Time.time;
			Notice.Until(t0 + 0.45f);
			f.Check(!s.portrait.enabled, c + "portrait waits 0.5 s");
			Notice.Until(t0 + 0.6f);
			f.Check(s.portrait.enabled && s.portrait.GetAlpha() < 0.15f, c + "portrait starts to fade in");
			Notice.Until(t0 + 1.25f);
			f.Near(0.5f, s.portrait.GetAlpha(), 0.1f, c + "half faded in");
			f.Check(!s.giftLabel.enabled, c + "no pop-up while fading in");
			Notice.Until(t0 + 2.2f);
			f.Near(1, s.portrait.GetAlpha(), 0.001f, c + "portrait fully in");
			f.Check(s.giftIconA.enabled && s.giftIconB.enabled && s.giftLabel.enabled, c + "pop-up shown");
			f.Equal(k.Rare, s.particles.gameObject.active, c + "effect shown");
			int particles = NoticeHost.ParticleState(s.particles);
			if (k.Rare)
				f.Equal(3, particles, c + "effect playing and emitting");
			else
				f.Equal(0, particles & 2, c + "no emission");
			f.Check(!s.infoBox.gameObject.active, c + "no box yet");

			Notice.Until(t0 + 3.3f);
			f.Near(1, s.giftLabel.GetAlpha(), 0.001f, c + "pop-up fully visible for 1.5 s");
			f.Check(!s.infoBox.gameObject.active && !s.panelCollider.enabled, c + "still no box or tap");
			Notice.Until(t0 + 3.75f);
			f.Check(s.infoBox.gameObject.active && s.panelCollider.enabled, c + "box and tap after the pop-up's stay");
			f.Near(1 - 0.25f / 1.5f, s.giftLabel.GetAlpha(), 0.1f, c + "pop-up starts to fade");
			Notice.Until(t0 + 4.25f);
			f.Near(0.5f, s.giftIconA.GetAlpha(), 0.1f, c + "pop-up half faded");
			f.Near(s.giftIconA.GetAlpha(), s.giftLabel.GetAlpha(), 0.001f, c + "icons and label fade together");
			f.Near(0.5f, s.tapMark.GetAlpha(), 0.2f, c + "the tap mark blinks");
			Notice.Until(t0 + 5.3f);
			f.Check(!s.giftIconA.enabled && !s.giftIconB.enabled && !s.giftLabel.enabled, c + "pop-up gone after 1.5 s");
			return f.ToString();
		}

		// The return button leaves for the room selection on its first tap only; before the
		// notice is complete its collider takes no tap.
		public static string ReturnButtonActsOnItsFirstTapOnly()
		{
			Failures f = new Failures();
			Shared.Settle();
			Shared.FreshState(1);
			GameDataManager.SetDailyScreenDate(TimeUtil.DayKey());
			GetNotice.Build();
			Notice.Frames(2);
			Sounds.Take();
			Finger.Tap(0, 0);
			f.Equal("[]", Sounds.TakeText(), "no tap while the notice runs");
			Notice.Seconds(3.6f);
			Sounds.Take();
			Finger.Tap(0, 0);
			f.Equal("[15]", Sounds.TakeText(), "return sound");
			f.Equal(GameNames.RoomSelectScene, GameBootstrap.TargetScene, "to the room selection");
			Finger.Tap(0, 0);
			f.Equal("[]", Sounds.TakeText(), "the second tap does nothing");
			Notice.Seconds(1.0f);
			f.Equal(GameNames.RoomSelectScene, string.Join(",", Shared.Levels.Requested.ToArray()), "one scene load");
			return f.ToString();
		}
	}
}
