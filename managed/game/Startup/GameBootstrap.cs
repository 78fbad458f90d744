using System;
using System.Collections;
using OrvexEngine;
using GamePlaceholders;

// Where scene changes load their levels: the engine's asynchronous level loading, or a
// stand-in a test puts in its place.
public interface ILevelLoader
{
	string LoadedLevelName();
	ILevelLoad LoadAsync(string name);
}

public interface ILevelLoad
{
	bool IsDone { get; }
}

public sealed class EngineLevelLoader : ILevelLoader
{
	sealed class Load : ILevelLoad
	{
		readonly AsyncOperation operation;

		public Load(AsyncOperation operation) { this.operation = operation; }

		// A level the build does not list gives no operation: nothing is loading then.
		public bool IsDone { get { return operation == null || operation.isDone; } }
	}

	public string LoadedLevelName() { return Application.loadedLevelName; }
	public ILevelLoad LoadAsync(string name) { return new Load(Application.LoadLevelAsync(name)); }
}

// The start-up object of every scene: the first to wake stays for the whole run. It fixes
// the frame rate, opens the analytics session, saves the game on pause, resume, quit, at
// each scene change and every half minute of play while the state changed, replaces the
// scene's placeholder objects by the shared object, and performs every scene change.
public class GameBootstrap : MonoBehaviour
{
	const int TargetFrameRate = 60;
	const float PollSeconds = 0.1f;
	const float RoomCoverSeconds = 0.3f;
	const float CoverSeconds = 0.2f;
	const float UncoverSeconds = 0.2f;
	public const float PeriodicSaveSeconds = 30.0f;

	static GameBootstrap instance;
	static ILevelLoader levels = new EngineLevelLoader();
	static ILevelLoad loadOperation;
	static string targetScene;
	static float secondsSinceSave;

	public static GameBootstrap Instance { get { return instance; } }
	public static string TargetScene { get { return targetScene; } }

	public static ILevelLoader Levels
	{
		get { return levels; }
		set { levels = value ?? new EngineLevelLoader(); }
	}



	void Awake()
	{
		Application.targetFrameRate = TargetFrameRate;
		if (instance == null)
		{
			instance = this;
			StartAnalytics();
			DontDestroyOnLoad(gameObject);
		}
		else
			Destroy(gameObject);
		ReplacePlaceholders();
	}

	void Start() { }

	// Nothing else saves on a timer: without this a crash would lose everything since the
	// last pause or quit.
	void Update()
	{
		if (instance != this)
			return;
		secondsSinceSave += Time.deltaTime;
		if (secondsSinceSave < PeriodicSaveSeconds)
			return;
		secondsSinceSave = 0;
		if (GameDataManager.ChangedSinceSave)
			GameDataManager.Save();
	}

	void OnApplicationPause(bool paused) { SaveNow(); }

	void OnApplicationQuit() { SaveNow(); }

	static void SaveNow()
	{
		GameDataManager.Save();
		secondsSinceSave = 0;
	}

	public void StartAnalytics()
	{
		targetScene = levels.LoadedLevelName();
		AnalyticsTracker.StartSession();
		if (!GameDataManager.GetFirstLaunchTracked())
		{
			GameDataManager.SetFirstLaunchTracked(true);
			AnalyticsTracker.TrackPageView(GameNames.FirstLaunchPage, false);
		}
		AnalyticsTracker.TrackPageView(GameNames.StartPage, true);
		AnalyticsTracker.Dispatch();
	}

	public void ReplacePlaceholders()
	{
		foreach (GameObject placeholder in TaggedPlaceholders())
		{
			if (placeholder.name == null || placeholder.name != GameNames.PlaceholderName)
				continue;
			Destroy(placeholder);
			GameObject shared = GameObject.Find(GameNames.SharedObjectName);
			if (shared != null)
				shared.SendMessage(GameNames.PlaceholderMessage, SendMessageOptions.DontRequireReceiver);
			else
			{
				GameObject clone = (GameObject)Clone(Resources.Load(GameNames.SharedObjectResource, typeof(GameObject)));
				clone.name = GameNames.SharedObjectName;
			}
		}
	}

	// A project that never defined the placeholder tag has no placeholders; the engine's
	// search raises for an unknown tag.
	static GameObject[] TaggedPlaceholders()
	{
		try
		{
			return GameObject.FindGameObjectsWithTag(GameNames.PlaceholderTag);
		}
		catch (OrvexException)
		{
			return new GameObject[0];
		}
	}

	public static void OpenURL(string url) { Application.OpenURL(url); }

	public static bool IsCurrentScene(string name) { return levels.LoadedLevelName() == name; }

	public static bool CanLoadScene(string name) { return !IsCurrentScene(name) && IsLoadDone(); }

	public static bool IsLoadDone()
	{
		if (loadOperation == null)
			return true;
		return loadOperation.IsDone && IsFaderIdle();
	}

	public static bool IsFaderIdle() { return ScreenFader.IsIdle(); }

	public static void LoadScene(string name)
	{
		bool complete = GameDataManager.GetProgressComplete();
		if (!complete)
		{
			BannerAdController.HideBanner();
			if (name != GameNames.ExemptScene)
				name = TutorialGuide.SceneOfPhase();
			if (name == GameNames.RoomScene)
				GameDataManager.SetCurrentRoom(RoomData.RoomID.Room1);
		}
		if (!CanLoadScene(name))
			return;
		if (complete && name == GameNames.RoomSelectScene)
		{
			string day = TimeUtil.DayKey();
			if (day != GameDataManager.GetDailyScreenDate())
			{
				GameDataManager.SetDailyScreenDate(day);
				name = GameNames.DailyScene;
			}
		}
		if (complete && name == GameNames.RoomScene)
		{
			RoomData.RoomID room = GameDataManager.GetCurrentRoom();
			if (!GameDataManager.IsRoomVisited(room))
			{
				if (GameFlowController.RoomAllGot(room))
					name = GameNames.NoticeScene;
			}
			else if (GameDataManager.GetAllRoomsVisited() && !GameDataManager.GetAllRoomsVisitedNoticeShown())
				name = GameNames.NoticeScene;
		}
		targetScene = name;
		SaveNow();
		if (targetScene == GameNames.RoomScene || targetScene == GameNames.NoticeScene)
			ScreenFader.FadeToWhite(RoomCoverSeconds, true, true);
		else
			ScreenFader.FadeToBlack(CoverSeconds, true, true);
		instance.StartCoroutine(instance.LoadSceneRoutine());
	}

	IEnumerator LoadSceneRoutine()
	{
		yield return new WaitForSeconds(PollSeconds);
		while (!ScreenFader.IsIdle())
			yield return new WaitForSeconds(PollSeconds);
		loadOperation = levels.LoadAsync(targetScene);
		yield return new WaitForSeconds(PollSeconds);
		while (!IsLoadDone())
			yield return new WaitForSeconds(PollSeconds);
		yield return new WaitForSeconds(PollSeconds);
		if (targetScene == GameNames.RoomScene)
			ScreenFader.FadeFromWhite(UncoverSeconds, false, true);
		else
			ScreenFader.FadeFromBlack(UncoverSeconds, false, true);
		yield return null;
	}

	public static void FadeThen(bool showLoading, Action action)
	{
		ScreenFader.FadeToWhite(RoomCoverSeconds, true, showLoading);
		instance.StartCoroutine(instance.FadeThenRun(action));
	}

	IEnumerator FadeThenRun(Action action)
	{
		yield return new WaitForSeconds(PollSeconds);
		while (!ScreenFader.IsIdle())
			yield return new WaitForSeconds(PollSeconds);
		if (action != null)
			action();
		yield return new WaitForSeconds(PollSeconds);
		ScreenFader.FadeFromWhite(UncoverSeconds, false, false);
		yield return null;
	}
}

// Keeps one object across scene loads: later copies destroy themselves.
public class PersistentObject : MonoBehaviour
{
	static PersistentObject instance;

	public static PersistentObject Instance { get { return instance; } }

	void Awake()
	{
		if (instance == null)
		{
			instance = this;
			DontDestroyOnLoad(gameObject);
		}
		else
			Destroy(gameObject);
	}
}
