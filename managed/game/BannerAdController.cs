using System.Collections;
using OrvexEngine;

// Shows and hides the system banner advertisement; one instance lives across level loads.
public class BannerAdController : MonoBehaviour
{
	public const string BannerRoutineName = "BannerRoutine";
	public const string BannerErrorPrefix = "banner error: ";
	const float StartDelay = 5.0f;
	const float GiveUpAfter = 120.0f;
	const float RetryWait = 3.0f;
	const float PollWait = 0.2f;
	const int MaxRetries = 3;

	static BannerAdController instance;

	ADBannerView bannerView;
	bool showRequested;

	public static ADBannerView BannerView { get { return instance != null ? instance.bannerView : null; } }
	public static bool ShowRequested { get { return instance != null && instance.showRequested; } }

	void Awake()
	{
		if (instance != null && instance != this)
		{
			Destroy(gameObject);
			return;
		}
		instance = this;
		showRequested = false;
		StartCoroutine(BannerRoutineName);
		DontDestroyOnLoad(gameObject);
	}

	void Start() { }
	void OnApplicationPause(bool paused) { }
	void OnDestroy() { }

	public static void ShowBanner()
	{
		if (instance == null)
			return;
		instance.showRequested = true;
		if (instance.bannerView != null && instance.bannerView.loaded)
			return;
		instance.StopCoroutine(BannerRoutineName);
		instance.StartCoroutine(BannerRoutineName);
	}

	public static void HideBanner()
	{
		if (instance == null)
			return;
		instance.showRequested = false;
		if (instance.bannerView != null && instance.bannerView.loaded)
			instance.bannerView.Hide();
		instance.bannerView = null;
	}

	IEnumerator BannerRoutine()
	{
		yield return new WaitForSeconds(StartDelay);
		if (!showRequested)
			yield break;
		int retries = 0;
		float deadline = Time.time + GiveUpAfter;
		for (;;)
		{
			if (Time.time >= deadline)
			{
				bannerView = null;
				yield break;
			}
			if (bannerView == null)
			{
				bannerView = new ADBannerView();
				bannerView.autoSize = true;
				bannerView.autoPosition = ADPosition.Bottom;
			}
			ADError error = bannerView.error;
			if (error != null)
			{
				LogStub.LogFirst(BannerErrorPrefix + error.description);
				retries += 1;
				if (retries > MaxRetries)
					yield break;
				bannerView = null;
				yield return new WaitForSeconds(RetryWait);
				yield return new WaitForSeconds(PollWait);
				continue;
			}
			if (bannerView.loaded)
			{
				if (showRequested)
					bannerView.Show();
				else
					bannerView.Hide();
				yield break;
			}
			yield return new WaitForSeconds(PollWait);
		}
	}
}
