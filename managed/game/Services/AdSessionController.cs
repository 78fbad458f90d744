using System.Collections;
using OrvexEngine;

// Opens the advertising network's session a few seconds after start-up, then stops it
// while the application is paused or quitting and starts it again on resume.
public class AdSessionController : MonoBehaviour
{
	const float RequestDelay = 3.0f;

	static AdSessionController instance;
	static bool started;

	public static bool Started { get { return started; } }

	void Awake()
	{
		if (instance != null && instance != this)
		{
			Destroy(gameObject);
			return;
		}
		instance = this;
		started = false;
		DontDestroyOnLoad(gameObject);
	}

	IEnumerator Start()
	{
		yield return new WaitForSeconds(RequestDelay);
		AdWallProxy.Request(GameSettings.Get(GameSettings.AdSiteIDKey), GameSettings.Get(GameSettings.AdSiteKeyKey));
		started = true;
		yield return null;
	}

	void OnApplicationPause(bool paused)
	{
		if (!started)
			return;
		if (paused)
			AdWallProxy.StopSession();
		else
			AdWallProxy.StartSession();
	}

	void OnApplicationQuit()
	{
		if (started)
			AdWallProxy.StopSession();
	}

	void OnEnable() { }
	void OnDisable() { }
}
