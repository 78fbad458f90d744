using System.Collections;
using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The once-a-day screen: one character of rooms 1-8 drawn at random, its portrait faded in
// over a movie, its gift added to the money and shown as a pop-up that fades away, then
// its name and message with a blinking tap mark.
public class GetNoticeScreen : MonoBehaviour
{
	public ParticleSystem particles;
	public Collider panelCollider;
	public Transform panel;
	public Transform infoBox;
	public UISprite portrait;
	public UISprite giftIconA;
	public UISprite giftIconB;
	public UITextWidget messageLabel;
	public UITextWidget nameLabel;
	public UITextWidget giftLabel;
	public UISprite tapMark;
	public SwfMovieBehaviour backdrop;
	public int kelmarId;
	public float portraitY;
	public float portraitScale;
	public float startWait;
	public float portraitFade;
	public float giftShow;
	public float blinkHold;
	public float blinkFade;
	public float step;

	// Rooms 1-8 hold ids 1-48; the last room's characters are never drawn here.
	public const int FirstId = 1;
	public const int EndId = 49;

	void Awake()
	{
		portraitScale = 2.0f;
		startWait = 0.5f;
		portraitFade = 1.5f;
		giftShow = 1.5f;
		blinkHold = 0.5f;
		blinkFade = 0.5f;
		step = 0.01f;
		FindObjects();
		portraitY = portrait.transform.localPosition.y;
		messageLabel.SetText("");
		nameLabel.SetText("");
		giftLabel.SetText("");
		HideAll();
	}

	void FindObjects()
	{
		particles = GameObject.Find(GameNames.GetNoticeParticles).GetComponent<ParticleSystem>();
		panel = GameObject.Find(GameNames.GetNoticePanel).transform;
		panelCollider = panel.Find(GameNames.GetNoticeTapArea).GetComponent<Collider>();
		infoBox = panel.Find(GameNames.GetNoticeInfoBox);
		portrait = panel.Find(GameNames.GetNoticePortrait).GetComponent<UISprite>();
		giftIconA = panel.Find(GameNames.GetNoticeGiftIconA).GetComponent<UISprite>();
		giftIconB = panel.Find(GameNames.GetNoticeGiftIconB).GetComponent<UISprite>();
		giftLabel = panel.Find(GameNames.GetNoticeGiftLabel).GetComponent<UITextWidget>();
		messageLabel = infoBox.Find(GameNames.GetNoticeMessageLabel).GetComponent<UITextWidget>();
		nameLabel = infoBox.Find(GameNames.GetNoticeNameLabel).GetComponent<UITextWidget>();
		tapMark = infoBox.Find(GameNames.GetNoticeTapMark).GetComponent<UISprite>();
		backdrop = panel.Find(GameNames.GetNoticeBackdrop).GetComponent<SwfMovieBehaviour>();
	}

	void HideAll()
	{
		portrait.enabled = false;
		RoomMovies.EnsureStage(backdrop);
		backdrop.rootClip.visible = false;
		particles.gameObject.active = false;
		particles.enableEmission = false;
		giftIconA.enabled = false;
		giftIconB.enabled = false;
		giftLabel.enabled = false;
		infoBox.gameObject.SetActiveRecursively(false);
		panelCollider.enabled = false;
	}

	void Start()
	{
		kelmarId = PickKelmar();
		StartCoroutine(GetNoticeSequence());
	}

	public static int PickKelmar() { return Random.Range(FirstId, EndId); }

	public void SetUpPortrait(int id)
	{
		portrait.SetSpriteName(GridListScreen.PortraitSprite(id));
		Transform t = portrait.transform;
		t.localScale = new Vector3(SpriteUtil.Width(portrait) * portraitScale, SpriteUtil.Height(portrait) * portraitScale, t.localScale.z);
		TransformUtil.SetLocalY(t, portraitY);
	}

	public IEnumerator GetNoticeSequence()
	{
		KelmarParameters kelmar = MasterData.Kelmars[kelmarId];
		bool rare = kelmar.Rare;
		SetUpPortrait(kelmarId);
		GameDataManager.AddMoney(kelmar.GetBonus, true);
		AnalyticsTracker.TrackPageView(GameNames.GetNoticePagePrefix + kelmarId, false);
		giftLabel.SetText(kelmar.GetBonus.ToString());
		nameLabel.SetText(kelmar.Name + kelmar.NameSuffix);
		messageLabel.SetText(kelmar.GetMessage);

		backdrop.rootClip.visible = true;
		backdrop.loop = true;
		backdrop.SetUpStage();
		yield return new WaitForSeconds(startWait);

		portrait.enabled = true;
		portrait.SetAlpha(0);
		float end = Time.time + portraitFade;
		while (Time.time < end)
		{
			portrait.SetAlpha((portraitFade - (end - Time.time)) / portraitFade);
			yield return new WaitForSeconds(step);
		}
		portrait.SetAlpha(1);
		if (rare)
		{
			particles.gameObject.active = true;
			particles.enableEmission = true;
			particles.Play();
		}
		giftIconA.enabled = true;
		giftIconB.enabled = true;
		giftLabel.enabled = true;
		yield return new WaitForSeconds(giftShow);

		infoBox.gameObject.SetActiveRecursively(true);
		panelCollider.enabled = true;
		StartCoroutine(BlinkTapMark());

		end = Time.time + giftShow;
		while (Time.time < end)
		{
			float alpha = 1 - (giftShow - (end - Time.time)) / giftShow;
			giftIconA.SetAlpha(alpha);
			giftIconB.SetAlpha(alpha);
			giftLabel.SetAlpha(alpha);
			yield return new WaitForSeconds(step);
		}
		giftIconA.enabled = false;
		giftIconB.enabled = false;
		giftLabel.enabled = false;
	}

	public IEnumerator BlinkTapMark() { return Blinking.Run(tapMark, blinkHold, blinkFade, step); }
}

// The get notice screen's way back to the room selection; it acts on its first touch only.
public class ReturnToRoomsButton : MonoBehaviour
{
	public bool used;

	const int ReturnSound = 15;

	void Awake() { used = false; }

	public void OnClick()
	{
		if (used)
			return;
		used = true;
		SoundPlayer.Play(ReturnSound);
		GameBootstrap.LoadScene(GameNames.RoomSelectScene);
	}
}
