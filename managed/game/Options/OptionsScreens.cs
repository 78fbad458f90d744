using System.Collections;
using System.Collections.Generic;
using OrvexEngine;

// The options menu: the help and settings scenes, once each, and the game's web page, as
// often as the player likes.
public class OptionsMenuScreen : MonoBehaviour
{
	const int ButtonSound = 15;

	public bool leaving;

	void Awake() { leaving = false; }

	public void OnSceneButtonA() { Leave(GameNames.HelpScene, GameNames.HelpPage); }

	public void OnSceneButtonB() { Leave(GameNames.SettingsScene, GameNames.SettingsPage); }

	void Leave(string scene, string page)
	{
		if (leaving)
			return;
		leaving = true;
		SoundPlayer.Play(ButtonSound);
		GameBootstrap.LoadScene(scene);
		AnalyticsTracker.TrackPageView(page, false);
	}

	// The help's and the settings' way back, taken once.
	public static void LeaveForOptions(ref bool leaving)
	{
		if (leaving)
			return;
		leaving = true;
		SoundPlayer.Play(ButtonSound);
		GameBootstrap.LoadScene(GameNames.ThirdHeaderScene);
	}

	public void OnWebButton()
	{
		if (leaving)
			return;
		SoundPlayer.Play(ButtonSound);
		GameBootstrap.OpenURL(ShareUrlHelper.GamePageURL);
		AnalyticsTracker.TrackPageView(GameNames.WebPage, false);
	}
}

// Six help pages on one picture whose atlas is swapped per page behind a cross-fade.
public class HelpScreen : MonoBehaviour
{
	const int ButtonSound = 15;
	public const int PageCount = 6;

	public UISprite pageImage;
	public Transform dotRoot;
	public Dictionary<int, UISprite> dots;
	public bool leaving;
	public int currentPage;
	public float fadeStep;
	public float fadeTime;

	void Awake()
	{
		leaving = false;
		dots = new Dictionary<int, UISprite>();
		fadeStep = 0.01f;
		fadeTime = 0.4f;
	}

	void Start()
	{
		pageImage = GameObject.Find(GameNames.HelpPageImage).GetComponent<UISprite>();
		dotRoot = GameObject.Find(GameNames.HelpDotRoot).transform;
		for (int page = 1; page <= PageCount; ++page)
			dots[page] = dotRoot.Find(GameNames.HelpDotPrefix + page).GetComponent<UISprite>();
		currentPage = 0;
		SetPage(1, false);
	}

	public void SetPage(int page, bool animated)
	{
		if (page == currentPage)
			return;
		currentPage = page;
		for (int i = 1; i <= PageCount; ++i)
			dots[i].SetSpriteName(string.Format(i == page ? GameNames.HelpDotOnFormat : GameNames.HelpDotOffFormat, i));
		if (!animated)
		{
			LoadPageImage(page);
			return;
		}
		StopCoroutine(GameNames.CrossFadeRoutine);
		StartCoroutine(GameNames.CrossFadeRoutine);
	}

	public void LoadPageImage(int page)
	{
		GameObject pageAtlas = Resources.Load(GameNames.HelpPageAtlasPrefix + page, typeof(GameObject)) as GameObject;
		if (pageAtlas != null)
			pageImage.GetAtlas().SetReplacement(pageAtlas.GetComponent<UISpriteAtlas>());
	}

	// Restarted by name, so a page change during a fade starts again from full alpha and
	// brings in the newest page.
	IEnumerator CrossFadePage()
	{
		float end = Time.time + fadeTime;
		pageImage.SetAlpha(1);
		while (Time.time < end)
		{
			pageImage.SetAlpha(1 - (fadeTime - (end - Time.time)) / fadeTime);
			yield return new WaitForSeconds(fadeStep);
		}
		LoadPageImage(currentPage);
		end = Time.time + fadeTime;
		while (Time.time < end)
		{
			pageImage.SetAlpha((fadeTime - (end - Time.time)) / fadeTime);
			yield return new WaitForSeconds(fadeStep);
		}
		pageImage.SetAlpha(1);
		yield return null;
	}

	public void OnNextButton()
	{
		if (leaving)
			return;
		SoundPlayer.Play(ButtonSound);
		if (currentPage != PageCount)
		{
			SetPage(currentPage + 1, true);
			return;
		}
		leaving = true;
		GameBootstrap.LoadScene(GameNames.ThirdHeaderScene);
	}

	public void OnDot1() { OnDot(1); }
	public void OnDot2() { OnDot(2); }
	public void OnDot3() { OnDot(3); }
	public void OnDot4() { OnDot(4); }
	public void OnDot5() { OnDot(5); }
	public void OnDot6() { OnDot(6); }

	void OnDot(int page)
	{
		if (currentPage == page)
			return;
		SoundPlayer.Play(ButtonSound);
		SetPage(page, true);
	}

	public void OnCloseButton() { OptionsMenuScreen.LeaveForOptions(ref leaving); }
}

// The sound-effect and music switches; each switch is saved at once.
public class SettingsScreen : MonoBehaviour
{
	const int ButtonSound = 15;

	public Transform root;
	public UISprite soundSprite;
	public UISprite musicSprite;
	public bool leaving;

	void Awake() { leaving = false; }

	void Start()
	{
		root = GameObject.Find(GameNames.SettingsRoot).transform;
		soundSprite = root.Find(GameNames.SettingsSoundSprite).GetComponent<UISprite>();
		musicSprite = root.Find(GameNames.SettingsMusicSprite).GetComponent<UISprite>();
		Refresh();
	}

	public void Refresh()
	{
		soundSprite.SetSpriteName(GameDataManager.GetSoundOn() ? GameNames.SoundOnSprite : GameNames.SoundOffSprite);
		musicSprite.SetSpriteName(GameDataManager.GetMusicOn() ? GameNames.MusicOnSprite : GameNames.MusicOffSprite);
	}

	// The click comes after the switch: turning effects off is silent.
	public void OnSoundButton()
	{
		SoundPlayer.SetSoundOn(!GameDataManager.GetSoundOn(), true);
		Refresh();
		SoundPlayer.Play(ButtonSound);
		AnalyticsTracker.TrackPageView(GameNames.SoundSwitchPage, false);
	}

	public void OnMusicButton()
	{
		SoundPlayer.SetMusicOn(!GameDataManager.GetMusicOn(), true);
		Refresh();
		SoundPlayer.Play(ButtonSound);
		AnalyticsTracker.TrackPageView(GameNames.MusicSwitchPage, false);
	}

	public void OnCloseButton() { OptionsMenuScreen.LeaveForOptions(ref leaving); }
}

// Carries one flag; nothing in the game reads it.
public class FlagComponent : MonoBehaviour
{
	public bool flag = true;

	void Awake() { flag = true; }

	public void SetFlag(bool value) { flag = value; }
}
