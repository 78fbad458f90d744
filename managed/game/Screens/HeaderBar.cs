using System;
using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;
using GamePlaceholders;

// The bar over every scene but the quiet ones: money, score and the three tabs that change
// scene. Its statics are filled by the first bar that wakes, so the labels stay reachable
// from every scene through one set of fields.
public class HeaderBar : MonoBehaviour
{
	const int TabSound = 0;
	const float LoadDelay = 0.01f;
	const float WorldHalfHeight = 4.8f;
	static readonly int[] TabActions = { 7, 8 };
	static readonly string[] TabScenes = { GameNames.RoomSelectScene, GameNames.PictureBookScene, GameNames.ThirdHeaderScene };

	static Transform bar;
	static UITextWidget moneyLabel;
	static UITextWidget scoreLabel;
	static Collider[] tabColliders = new Collider[3];
	static UISpriteSwapFeedback[] tabButtons = new UISpriteSwapFeedback[3];
	static Action[] tabLoads = new Action[3];

	public static Transform Bar { get { return bar; } }
	public static UITextWidget MoneyLabel { get { return moneyLabel; } }
	public static UITextWidget ScoreLabel { get { return scoreLabel; } }
	public static Collider TabCollider(int tab) { return tabColliders[tab - 1]; }
	public static UISpriteSwapFeedback TabButton(int tab) { return tabButtons[tab - 1]; }

	void Awake() { Bind(); }

	public void Bind()
	{
		if (bar == null)
			bar = transform;
		if (moneyLabel == null)
			moneyLabel = Child<UITextWidget>(GameNames.HeaderMoneyLabel);
		if (scoreLabel == null)
			scoreLabel = Child<UITextWidget>(GameNames.HeaderScoreLabel);
		if (tabColliders[0] != null)
			return;
		for (int i = 0; i < 3; ++i)
		{
			tabColliders[i] = Child<Collider>(GameNames.HeaderTabs[i]);
			tabButtons[i] = Child<UISpriteSwapFeedback>(GameNames.HeaderTabs[i]);
		}
	}

	T Child<T>(string name) where T : Component
	{
		Transform child = transform.Find(name);
		return child != null ? child.GetComponent<T>() : null;
	}

	public static void SetMoneyLabel(int money) { SetNumber(moneyLabel, money); }
	public static void SetScoreLabel(int score) { SetNumber(scoreLabel, score); }

	static void SetNumber(UITextWidget label, int value)
	{
		if (label != null)
			label.SetText(value.ToString(CultureInfo.InvariantCulture));
	}

	public static void UpdateMoney() { SetMoneyLabel(GameDataManager.GetMoney()); }
	public static void UpdateScore() { SetScoreLabel(GameDataManager.GetScore()); }

	public static void UpdateLabels()
	{
		UpdateMoney();
		UpdateScore();
	}

	public static void SetButtonsEnabled(bool on)
	{
		for (int i = 0; i < 3; ++i)
		{
			if (tabColliders[i] != null)
				tabColliders[i].enabled = on;
			if (tabButtons[i] != null)
				tabButtons[i].enabled = on;
		}
	}

	public static void SaveIfInRoom()
	{
		if (GameBootstrap.IsCurrentScene(GameNames.RoomScene))
			GameDataManager.Save();
	}

	// The tutorial places its hints in the bar's frame on tall screens.
	public static float ScreenScale()
	{
		if (bar == null)
			return 1;
		ScreenFitter fitter = ScreenFitter.Instance;
		if (fitter == null || fitter.Scale == 1)
			return 1;
		return bar.position.y / WorldHalfHeight;
	}

	public void OnTab1() { OnTab(1); }
	public void OnTab2() { OnTab(2); }
	public void OnTab3() { OnTab(3); }

	void OnTab(int tab)
	{
		Collider c = tabColliders[tab - 1];
		if (c != null && !c.enabled)
			return;
		if (tab <= TabActions.Length && !GameBootstrap.IsCurrentScene(GameNames.GuideScene))
			TutorialGuide.OnAction(TabActions[tab - 1]);
		string scene = TabScenes[tab - 1];
		if (!GameBootstrap.CanLoadScene(scene))
			return;
		SoundPlayer.Play(TabSound);
		HeaderBarDisplay.HighlightScene(scene);
		SaveIfInRoom();
		StartCoroutine(CoroutineUtil.DelayedAction(LoadDelay, LoadAction(tab)));
		AnalyticsTracker.TrackPageView(GameNames.HeaderTabPages[tab - 1], false);
	}

	static Action LoadAction(int tab)
	{
		if (tabLoads[tab - 1] == null)
		{
			string scene = TabScenes[tab - 1];
			tabLoads[tab - 1] = () => GameBootstrap.LoadScene(scene);
		}
		return tabLoads[tab - 1];
	}
}

// The bar's look in each scene: hidden in the quiet scenes, the labels and pulses put back,
// the current scene's tab highlighted and the new-entry badge. It lives on the data
// manager's object, with the bar under it.
public class HeaderBarDisplay : MonoBehaviour
{
	static HeaderBarDisplay instance;
	static UISprite badge;
	static Dictionary<string, int> sceneTabs;

	public Transform root;
	public UITextWidget labelA;
	public UITextWidget labelB;
	public UISprite spriteA;
	public UISprite spriteB;
	public UISpriteSwapFeedback[] tabs = new UISpriteSwapFeedback[3];
	public Vector3 labelAScale;
	public Vector3 labelBScale;
	public Vector3 spriteAScale;
	public Vector3 spriteBScale;

	public static HeaderBarDisplay Instance { get { return instance; } }
	public static UISprite Badge { get { return badge; } }

	void Awake()
	{
		instance = this;
		root = transform.Find(GameNames.HeaderRoot);
		labelA = Child<UITextWidget>(GameNames.HeaderMoneyLabel);
		labelB = Child<UITextWidget>(GameNames.HeaderScoreLabel);
		spriteA = Child<UISprite>(GameNames.HeaderScoreIcon);
		spriteB = Child<UISprite>(GameNames.HeaderScoreFlash);
		if (labelA != null)
			labelA.SetText("");
		if (labelB != null)
			labelB.SetText("");
		labelAScale = ScaleOf(labelA);
		labelBScale = ScaleOf(labelB);
		spriteAScale = ScaleOf(spriteA);
		spriteBScale = ScaleOf(spriteB);
		badge = Child<UISprite>(GameNames.HeaderBadge);
		if (badge != null)
			badge.enabled = false;
	}

	void Start()
	{
		for (int i = 0; i < 3; ++i)
			tabs[i] = Child<UISpriteSwapFeedback>(GameNames.HeaderTabs[i]);
		Refresh();
		UIContainerAnchor anchor = GetComponent<UIContainerAnchor>();
		if (ScreenFitter.Instance != null && anchor != null)
			AnchorOffsetFix.FixDown(anchor);
		enabled = false;
	}

	T Child<T>(string name) where T : Component
	{
		Transform child = root != null ? root.Find(name) : null;
		return child != null ? child.GetComponent<T>() : null;
	}

	static Vector3 ScaleOf(Component c) { return c != null ? c.transform.localScale : Vector3.one; }

	static void RestoreScale(Component c, Vector3 scale)
	{
		if (c != null && c.transform.localScale != scale)
			c.transform.localScale = scale;
	}

	public static bool IsQuietScene(string scene)
	{
		return scene == GameNames.ExemptScene || scene == GameNames.DailyScene || scene == GameNames.NoticeScene;
	}

	public void Refresh()
	{
		if (root != null)
		{
			bool shown = !IsQuietScene(GameBootstrap.TargetScene);
			if (root.gameObject.active != shown)
				root.gameObject.SetActiveRecursively(shown);
		}
		HeaderBar.UpdateLabels();
		RestoreScale(labelA, labelAScale);
		RestoreScale(labelB, labelBScale);
		RestoreScale(spriteA, spriteAScale);
		RestoreScale(spriteB, spriteBScale);
		if (spriteB != null)
			spriteB.SetAlpha(0);
		Highlight(GameBootstrap.TargetScene);
		UpdateBadge();
	}

	public static void HighlightScene(string scene)
	{
		if (instance != null)
			instance.Highlight(scene);
	}

	static Dictionary<string, int> SceneTabs()
	{
		if (sceneTabs == null)
		{
			sceneTabs = new Dictionary<string, int>();
			sceneTabs[GameNames.RoomSelectScene] = 0;
			sceneTabs[GameNames.PictureBookScene] = 1;
			sceneTabs[GameNames.ThirdHeaderScene] = 2;
		}
		return sceneTabs;
	}

	void Highlight(string scene)
	{
		for (int i = 0; i < 3; ++i)
			SetTabSprites(i, GameNames.HeaderTabOffSprites[i]);
		int tab;
		if (scene != null && SceneTabs().TryGetValue(scene, out tab))
			SetTabSprites(tab, GameNames.HeaderTabOnSprites[tab]);
		for (int i = 0; i < 3; ++i)
			ShowTab(tabs[i]);
	}

	void SetTabSprites(int tab, string sprite)
	{
		if (tabs[tab] == null)
			return;
		tabs[tab].idleSpriteName = sprite;
		tabs[tab].pressSpriteName = sprite;
	}

	// The tab's picture and its touch area follow the sprite's size. The touch area is the
	// tab's own collider: the kit scales a sprite's object to its pixel size, so a collider
	// beside the sprite would grow by that scale once more.
	static void ShowTab(UISpriteSwapFeedback tab)
	{
		if (tab == null || tab.target == null)
			return;
		UISprite sprite = tab.target;
		sprite.SetSpriteName(tab.idleSpriteName);
		BoxCollider box = tab.GetComponent<BoxCollider>();
		if (box == null || sprite.GetSpriteData() == null)
			return;
		box.size = new Vector3(SpriteUtil.Width(sprite), SpriteUtil.Height(sprite), box.size.z);
	}

	public static void UpdateBadge() { SetBadge(RoomTables.AnyNewKelmar()); }

	public static void SetBadge(bool on)
	{
		if (badge != null)
			badge.enabled = on;
	}
}

// Moves a kit anchor's vertical offset on screens taller than 640 x 1136 so that the bar
// keeps its place against the top or bottom edge of the design.
public class AnchorOffsetFix : MonoBehaviour
{
	const float TallestAspect = 0.5633803f;

	void Start()
	{
		UIContainerAnchor anchor = GetComponent<UIContainerAnchor>();
		if (ScreenFitter.Instance != null && anchor != null)
			FixUp(anchor);
		enabled = false;
	}

	public static void FixUp(UIContainerAnchor anchor) { Fix(anchor, 1); }
	public static void FixDown(UIContainerAnchor anchor) { Fix(anchor, -1); }

	public static float Offset(float aspect) { return (1 - aspect / TallestAspect) / 2; }

	static void Fix(UIContainerAnchor anchor, float sign)
	{
		ScreenFitter fitter = ScreenFitter.Instance;
		if (fitter == null || anchor == null)
			return;
		float aspect = fitter.Aspect;
		if (!(aspect < TallestAspect))
			return;
		anchor.offsetFraction = new Vector2(anchor.offsetFraction.x, sign * Offset(aspect));
	}
}
