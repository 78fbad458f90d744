using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The notice scene's objects and presentations: the row of a completed room's six
// characters, the room card that zooms up, and the finale's parade of every character.
public class NoticeScreen : MonoBehaviour
{
	public NoticeController controller;
	public UISprite atlasSprite;
	public Transform rowRoot;
	public List<UISprite> rowIcons = new List<UISprite>();
	public List<int> roomKelmars;
	public Transform cardRoot;
	public Transform card;
	public BoxCollider cardCollider;
	public UISprite cardImage;
	public UISprite cardExtra;
	public UISprite cardTapMark;
	public Transform paradeRoot;
	public UISprite paradeTemplate;
	public Transform paradeTapArea;
	public Collider paradeCollider;
	public UISprite paradeTapMark;
	public SwfMovieBehaviour paradeMovie;
	public int room;
	public bool begun;
	public float rowWidth;
	public float rowSpan;
	public int state;

	public float cardHold;
	public float cardZoomTime;
	public float cardStep;
	public float blinkHold;
	public float blinkFade;
	public float blinkStep;
	public float paradeDelay;
	public float shakeTime;
	public float shakeStep;
	public float shakeAmplitude;
	public float shakeSpeed;
	public float shakeSettle;
	public float movieWait;
	public float popInterval;
	public float flyTime;
	public float flyStep;
	public float leftX;
	public float rightX;
	public float finalWait;

	public const int RoomMode = 0;
	public const int FinaleMode = 1;
	public const int RowLength = 6;
	public const int ParadeCount = 54;
	const float IconScale = 0.75f;
	const float IconGap = 9.0f;
	const float RadiansToDegrees = 57.29578f;
	static readonly Vector3 CardStartScale = new Vector3(173, 177, 0);
	static readonly Vector3 CardEndScale = new Vector3(556, 569, 0);
	static readonly Vector3 CardStartPosition = new Vector3(55, -95, 0);
	static readonly Vector3 CardEndPosition = new Vector3(31, 47, 0);

	void Start()
	{
		room = (int)GameDataManager.GetCurrentRoom();
		begun = false;
		SetConstants();
		state = GameDataManager.GetAllRoomsVisited() ? FinaleMode : RoomMode;
		FindObjects();
		ReplaceRoomAtlas();
		if (state == RoomMode)
			ShowRoomCharacters();
	}

	void SetConstants()
	{
		cardHold = 1.0f;
		cardZoomTime = 0.75f;
		cardStep = 0.01f;
		blinkHold = 0.5f;
		blinkFade = 0.5f;
		blinkStep = 0.01f;
		paradeDelay = 1.5f;
		shakeTime = 2.0f;
		shakeStep = 0.01f;
		shakeAmplitude = 20.0f;
		shakeSpeed = 1000.0f;
		shakeSettle = 0.5f;
		movieWait = 3.5f;
		popInterval = 0.1f;
		flyTime = 1.0f;
		flyStep = 0.01f;
		leftX = -100.0f;
		rightX = 100.0f;
		finalWait = 0.5f;
	}

	void FindObjects()
	{
		controller = GameObject.Find(GameNames.NoticeControllerObject).GetComponent<NoticeController>();
		atlasSprite = GameObject.Find(GameNames.NoticeAtlasSprite).GetComponent<UISprite>();
		rowIcons = new List<UISprite>();
		rowRoot = GameObject.Find(GameNames.NoticeRow).transform;
		rowRoot.gameObject.SetActiveRecursively(false);

		cardRoot = GameObject.Find(GameNames.NoticeCardRoot).transform;
		card = cardRoot.Find(GameNames.NoticeCard);
		cardCollider = card.GetComponent<BoxCollider>();
		cardImage = card.Find(GameNames.NoticeCardImage).GetComponent<UISprite>();
		cardExtra = cardRoot.Find(GameNames.NoticeCardExtra).GetComponent<UISprite>();
		cardTapMark = card.Find(GameNames.NoticeCardTapMark).GetComponent<UISprite>();
		cardRoot.gameObject.SetActiveRecursively(false);

		paradeRoot = GameObject.Find(GameNames.NoticeParadeRoot).transform;
		paradeTemplate = paradeRoot.Find(GameNames.NoticeParadeTemplate).GetComponent<UISprite>();
		paradeTapArea = paradeRoot.Find(GameNames.NoticeParadeTapArea);
		paradeCollider = paradeTapArea.GetComponent<Collider>();
		paradeTapMark = paradeTapArea.Find(GameNames.NoticeParadeTapMark).GetComponent<UISprite>();
		paradeMovie = paradeRoot.Find(GameNames.NoticeParadeMovie).GetComponent<SwfMovieBehaviour>();
		paradeRoot.gameObject.SetActiveRecursively(false);
	}

	// A room without its own atlas resource keeps the scene's atlas.
	void ReplaceRoomAtlas()
	{
		GameObject roomAtlas = Resources.Load(GameNames.NoticeAtlasPrefix + room) as GameObject;
		if (roomAtlas == null)
			return;
		UISpriteAtlas replacement = roomAtlas.GetComponent<UISpriteAtlas>();
		if (replacement != null)
			atlasSprite.GetAtlas().SetReplacement(replacement);
	}

	public void OnBegin()
	{
		if (begun)
			return;
		begun = true;
		if (state == RoomMode)
			controller.ShowRoomDialog(1);
		else
			StartCoroutine(Parade());
	}

	// The six icons scaled to three quarters of their sprites, centred as one row with gaps of 9.
	public void ShowRoomCharacters()
	{
		roomKelmars = RoomTables.AllKelmars((RoomData.RoomID)room);
		rowIcons = new List<UISprite>();
		for (int k = 0; k < RowLength; ++k)
			rowIcons.Add(rowRoot.Find(GameNames.NoticeRowIconPrefix + k).GetComponent<UISprite>());
		rowWidth = 0;
		for (int k = 0; k < roomKelmars.Count && k < RowLength; ++k)
		{
			UISprite icon = rowIcons[k];
			icon.SetSpriteName(GridListScreen.PortraitSprite(roomKelmars[k]));
			float width = IconScale * SpriteUtil.Width(icon);
			TransformUtil.SetScaleX(icon.transform, width);
			TransformUtil.SetScaleY(icon.transform, IconScale * SpriteUtil.Height(icon));
			rowWidth += width;
		}
		rowSpan = rowWidth + (RowLength - 1) * IconGap;
		float x = -rowSpan / 2;
		for (int k = 0; k < RowLength; ++k)
		{
			if (k > 0)
				x += IconGap;
			TransformUtil.SetLocalX(rowIcons[k].transform, x);
			x += IconScale * SpriteUtil.Width(rowIcons[k]);
		}
		rowRoot.gameObject.SetActiveRecursively(true);
	}

	public IEnumerator OpenCard()
	{
		rowRoot.gameObject.SetActiveRecursively(false);
		cardRoot.gameObject.SetActiveRecursively(true);
		cardCollider.enabled = false;
		cardTapMark.gameObject.active = false;
		Transform image = cardImage.transform;
		Vector3 startScale = new Vector3(CardStartScale.x, CardStartScale.y, image.localScale.z);
		Vector3 endScale = new Vector3(CardEndScale.x, CardEndScale.y, image.localScale.z);
		Vector3 startPosition = new Vector3(CardStartPosition.x, CardStartPosition.y, card.localPosition.z);
		Vector3 endPosition = new Vector3(CardEndPosition.x, CardEndPosition.y, card.localPosition.z);
		image.localScale = startScale;
		card.localPosition = startPosition;
		yield return new WaitForSeconds(cardHold);
		float end = Time.time + cardZoomTime;
		while (Time.time < end)
		{
			float t = (cardZoomTime - (end - Time.time)) / cardZoomTime;
			card.localPosition = Vector3.Lerp(startPosition, endPosition, t);
			image.localScale = Vector3.Lerp(startScale, endScale, t);
			yield return new WaitForSeconds(cardStep);
		}
		card.localPosition = endPosition;
		image.localScale = endScale;
		cardCollider.size = endScale;
		cardCollider.enabled = true;
		cardTapMark.gameObject.active = true;
		cardTapMark.StartCoroutine(Blink(cardTapMark));
	}

	public IEnumerator Blink(UIWidget widget) { return Blinking.Run(widget, blinkHold, blinkFade, blinkStep); }

	public IEnumerator Parade()
	{
		paradeRoot.gameObject.SetActiveRecursively(true);
		paradeCollider.enabled = false;
		paradeTapMark.gameObject.active = false;
		paradeTemplate.enabled = false;
		RoomMovies.EnsureStage(paradeMovie);
		paradeMovie.rootClip.StopAt(GameNames.NoticeParadeLabel);
		paradeMovie.gameObject.active = false;
		yield return new WaitForSeconds(paradeDelay);

		Transform movie = paradeMovie.transform;
		Vector3 start = new Vector3(-1100, movie.localPosition.y, movie.localPosition.z);
		Vector3 end = new Vector3(0, movie.localPosition.y, movie.localPosition.z);
		movie.localPosition = start;
		paradeMovie.gameObject.active = true;
		float until = Time.time + shakeTime;
		while (Time.time < until)
		{
			float t = (shakeTime - (until - Time.time)) / shakeTime;
			movie.localPosition = Vector3.Lerp(start, end, t);
			TransformUtil.SetLocalX(movie, ShakeOffset(Time.time));
			yield return new WaitForSeconds(shakeStep);
		}
		movie.localPosition = end;
		yield return new WaitForSeconds(shakeSettle);

		paradeMovie.rootClip.PlayFrom(GameNames.NoticeParadeLabel);
		paradeMovie.loop = false;
		paradeMovie.SetUpStage();
		yield return new WaitForSeconds(movieWait);

		for (int id = 1; id <= ParadeCount; ++id)
		{
			PopOut(id, Random.Range(0, 2));
			yield return new WaitForSeconds(popInterval);
		}
		yield return new WaitForSeconds(finalWait);
		paradeCollider.enabled = true;
		paradeTapMark.gameObject.active = true;
		paradeTapMark.StartCoroutine(Blink(paradeTapMark));
	}

	// A triangle wave of the game time that swings the movie between -A and A.
	public float ShakeOffset(float time)
	{
		float a = shakeAmplitude;
		float v = time * shakeSpeed;
		float r = v - Mathf.Floor(v / (4 * a)) * (4 * a);
		float w = 2 * a - Mathf.Abs(r - 2 * a);
		return w - a;
	}

	void PopOut(int id, int side)
	{
		Transform clone = (Transform)Clone(paradeTemplate.transform);
		TransformUtil.Reparent(clone, paradeRoot);
		UISprite sprite = clone.GetComponent<UISprite>();
		sprite.SetSpriteName(GridListScreen.PortraitSprite(id));
		TransformUtil.SetScaleX(clone, SpriteUtil.Width(sprite));
		TransformUtil.SetScaleY(clone, SpriteUtil.Height(sprite));
		TransformUtil.SetLocalX(clone, side == 0 ? leftX : rightX);
		sprite.enabled = true;
		int voice = SoundIds.IndexOf(MasterData.Kelmars[id].VoiceName);
		if (voice >= 0)
			SoundPlayer.Play(voice);
		StartCoroutine(FlyAway(clone));
	}

	// Off to the other side and up, turning along the path, then gone.
	public IEnumerator FlyAway(Transform t)
	{
		bool onLeft = t.position.x < 0;
		float tx = onLeft ? t.localPosition.x + 600 : t.localPosition.x - 600;
		float ty = t.localPosition.y + 800;
		tx += Random.Range(-400.0f, 400.0f);
		ty += Random.Range(-100.0f, 100.0f);
		Vector3 start = t.localPosition;
		Vector3 target = new Vector3(tx, ty, t.localPosition.z);
		Vector3 previous = start;
		float end = Time.time + flyTime;
		while (Time.time < end)
		{
			float f = (flyTime - (end - Time.time)) / flyTime;
			Vector3 position = Vector3.Lerp(start, target, f);
			t.localPosition = position;
			if (position != previous)
			{
				float angle = (Mathf.Atan2(previous.y - position.y, previous.x - position.x) * RadiansToDegrees + 90) * f;
				TransformUtil.SetEulerZ(t, angle);
				previous = position;
			}
			yield return new WaitForSeconds(flyStep);
		}
		Destroy(t.gameObject);
	}
}

// The operations the notice scene's touches and the dialog box reach.
public class NoticeController : MonoBehaviour
{
	public NoticeScreen screen;
	public bool dialogRegistered;
	public bool leaving;
	public int dialogKind;

	static readonly int[] RoomJingles = { 0, 19, 28, 20, 21, 31, 26, 24, 29, 32 };
	const int DialogSound = 1;
	const int FinishSound = 30;

	void Start()
	{
		screen = GameObject.Find(GameNames.NoticeScreenObject).GetComponent<NoticeScreen>();
		dialogRegistered = false;
		leaving = false;
	}

	public static int RoomJingle(int room) { return RoomJingles[room]; }

	public void RegisterDialog()
	{
		if (dialogRegistered)
			return;
		dialogRegistered = true;
		DialogBox.SetTarget(gameObject);
		DialogBox.SetMessageA(GameNames.NoticeDialogMessageA);
		DialogBox.SetMessageB(GameNames.NoticeDialogMessageB);
	}

	public void ShowRoomDialog(int kind)
	{
		DialogBox.Open();
		dialogKind = kind;
		if (kind == 1)
		{
			DialogBox.LayoutOneButton();
			DialogBox.SetMessage(string.Format(GameNames.NoticeRoomFormat, RoomData.RoomName((RoomData.RoomID)screen.room)));
		}
		SoundPlayer.Play(DialogSound);
	}

	// The room dialog's first button leaves the dialog open for its receiver to close.
	public void OpenCard()
	{
		if (screen.state != NoticeScreen.RoomMode)
			return;
		DialogBox.Close();
		StartCoroutine(screen.OpenCard());
	}

	public void GoOn()
	{
		if (leaving)
			return;
		leaving = true;
		RoomData.RoomID room = (RoomData.RoomID)screen.room;
		if (!GameDataManager.IsRoomVisited(room))
			AnalyticsTracker.TrackPageView(GameNames.NoticeRoomPagePrefix + screen.room, false);
		GameDataManager.SetRoomVisited(room, true);
		bool all = true;
		foreach (RoomData.RoomID id in RoomData.AllRooms())
		{
			if (!GameDataManager.IsRoomVisited(id))
			{
				all = false;
				break;
			}
		}
		if (all)
			GameDataManager.SetAllRoomsVisited(true);
		SoundPlayer.Play(RoomJingle(screen.room));
		if (!GameDataManager.GetAllRoomsVisited() || GameDataManager.GetAllRoomsVisitedNoticeShown())
			GameBootstrap.LoadScene(GameNames.RoomScene);
		else
			GameBootstrap.FadeThen(false, StartParade);
	}

	// The finale stays in this scene, so its tap must still be able to leave: the flag that
	// the card's tap set is cleared once the card is gone.
	public void StartParade()
	{
		screen.state = NoticeScreen.FinaleMode;
		screen.cardRoot.gameObject.SetActiveRecursively(false);
		leaving = false;
		screen.StartCoroutine(screen.Parade());
	}

	public void FinishNotice()
	{
		if (leaving)
			return;
		leaving = true;
		if (!GameDataManager.GetAllRoomsVisitedNoticeShown())
			AnalyticsTracker.TrackPageView(GameNames.NoticeFinalePage, false);
		GameDataManager.SetAllRoomsVisitedNoticeShown(true);
		SoundPlayer.Play(FinishSound);
		GameBootstrap.LoadScene(GameNames.ExemptScene);
	}
}

// A mark that stays visible, fades out, fades straight back in and repeats.
public static class Blinking
{
	public static IEnumerator Run(UIWidget widget, float hold, float fade, float step)
	{
		bool fading = true;
		widget.SetAlpha(1);
		yield return new WaitForSeconds(hold);
		float end = Time.time + fade;
		while (true)
		{
			while (Time.time < end)
			{
				float p = (fade - (end - Time.time)) / fade;
				widget.SetAlpha(fading ? 1 - p : p);
				yield return new WaitForSeconds(step);
			}
			if (fading)
			{
				widget.SetAlpha(0);
				fading = false;
			}
			else
			{
				widget.SetAlpha(1);
				yield return new WaitForSeconds(hold);
				fading = true;
			}
			end = Time.time + fade;
		}
	}
}
