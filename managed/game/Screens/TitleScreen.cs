using System.Collections;
using OrvexEngine;

// The start screen: after a second's grace it takes one start tap, which goes to the hub;
// its web-page button opens the game's page as often as it is tapped.
public class TitleScreen : MonoBehaviour
{
	public bool ready;
	public bool used;

	const float GraceSeconds = 1.0f;

	void Start()
	{
		ready = false;
		used = false;
		StartCoroutine(Grace());
	}

	IEnumerator Grace()
	{
		yield return new WaitForSeconds(GraceSeconds);
		ready = true;
	}

	public void OnStartTap()
	{
		if (!ready || used)
			return;
		used = true;
		SoundPlayer.Play(1);
		SoundPlayer.Play(30);
		GameBootstrap.LoadScene(GameNames.RoomSelectScene);
		AnalyticsTracker.TrackPageView(GameNames.TitleStartPage, false);
	}

	public void OnStartTapWithArgs(object args)
	{
		if (ready)
			OnStartTap();
	}

	public void OnWebButton()
	{
		if (!ready || used)
			return;
		SoundPlayer.Play(15);
		GameBootstrap.OpenURL(ShareUrlHelper.GamePageURL);
		AnalyticsTracker.TrackPageView(GameNames.TitleWebPage, false);
	}

	public void OnHoverStart() { }

	public void OnHoverEnd() { }
}
