using System;
using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using Object = OrvexEngine.Object;

// Calls registered functions every frame for code that is not itself an enabled script
// component, and destroys objects after a delay in real time. One manager lives on an object
// of its own that survives level loads; it removes itself as soon as it has nothing to do.
public class UpdateManager : MonoBehaviour
{
	public const string updateManagerObjectName = "_UIUpdateManager";

	public delegate void UpdateFunction(float delta);

	public class UpdateEntry
	{
		public UpdateFunction func;
		public MonoBehaviour script;
		public int index;
		public bool isComponent;
	}

	public class DelayedDestroyEntry
	{
		public Object obj;
		public float time;
	}

	static UpdateManager instance;

	UIKitList<UpdateEntry> updateEntries = new UIKitList<UpdateEntry>();
	UIKitList<UpdateEntry> lateEntries = new UIKitList<UpdateEntry>();
	UIKitList<UpdateEntry> routineEntries = new UIKitList<UpdateEntry>();
	UIKitList<DelayedDestroyEntry> destroyList = new UIKitList<DelayedDestroyEntry>();
	float lastTime;
	// Set once the manager has emptied itself: its object goes at the end of the frame.
	bool removed;

	public static UpdateManager GetInstance() { return instance; }

	public float GetLastTime() { return lastTime; }

	public void SetLastTime(float value) { lastTime = value; }

	static void CreateInstance()
	{
		if (instance == null)
		{
			UpdateManager found = Object.FindObjectOfType(typeof(UpdateManager)) as UpdateManager;
			if (found != null && !found.removed)
				instance = found;
		}
		if (instance == null && Application.isPlaying)
		{
			GameObject go = new GameObject(updateManagerObjectName);
			Object.DontDestroyOnLoad(go);
			instance = go.AddComponent<UpdateManager>();
		}
	}

	// Lists are sorted in descending index order and run from their end, so functions run
	// in ascending index order; an entry added with index 0 is appended without a sort.
	static int CompareEntries(UpdateEntry a, UpdateEntry b)
	{
		if (a.index < b.index)
			return 1;
		return a.index > b.index ? -1 : 0;
	}

	static void Add(MonoBehaviour script, int index, UpdateFunction func, UIKitList<UpdateEntry> list)
	{
		for (int i = 0; i < list.size; ++i)
			if (list[i].func == func)
				return;
		UpdateEntry entry = new UpdateEntry();
		entry.func = func;
		entry.script = script;
		entry.index = index;
		entry.isComponent = script != null;
		list.Add(entry);
		if (index != 0)
			list.Sort(CompareEntries);
	}

	public static void AddUpdateEntry(MonoBehaviour script, int index, UpdateFunction func)
	{
		CreateInstance();
		if (instance != null)
			Add(script, index, func, instance.updateEntries);
	}

	public static void AddLateEntry(MonoBehaviour script, int index, UpdateFunction func)
	{
		CreateInstance();
		if (instance != null)
			Add(script, index, func, instance.lateEntries);
	}

	public static void AddRoutineEntry(MonoBehaviour script, int index, UpdateFunction func)
	{
		CreateInstance();
		if (instance != null)
			Add(script, index, func, instance.routineEntries);
	}

	public static void AddDelayedDestroy(Object obj, float delay)
	{
		if (obj == null)
			return;
		if (!Application.isPlaying)
		{
			Object.DestroyImmediate(obj);
			return;
		}
		if (delay <= 0)
		{
			Object.Destroy(obj);
			return;
		}
		CreateInstance();
		if (instance == null)
			return;
		DelayedDestroyEntry entry = new DelayedDestroyEntry();
		entry.obj = obj;
		entry.time = Time.realtimeSinceStartup + delay;
		instance.destroyList.Add(entry);
	}

	static void RunEntries(UIKitList<UpdateEntry> list, float delta)
	{
		for (int i = list.size - 1; i >= 0; --i)
		{
			// A function may have changed the list under us.
			if (i >= list.size)
				continue;
			UpdateEntry entry = list[i];
			if (entry.isComponent)
			{
				if (entry.script == null)
				{
					list.RemoveAt(i);
					continue;
				}
				if (!entry.script.enabled || !UIKitTools.IsActiveTree(entry.script.gameObject))
					continue;
			}
			entry.func(delta);
		}
	}

	// The manager's object goes, and a registration after this creates a new manager rather
	// than joining one that is about to be destroyed.
	void DestroySelf()
	{
		removed = true;
		if (instance == this)
			instance = null;
		UIKitTools.Destroy(gameObject);
	}

	public IEnumerator UpdateLoop() { return new UpdateLoopIterator(this); }

	public void Start() { StartUpdateLoop(); }

	public void StartUpdateLoop()
	{
		if (!Application.isPlaying)
			return;
		lastTime = Time.realtimeSinceStartup;
		StartCoroutine(UpdateLoop());
	}

	public void Update()
	{
		if (instance != this)
		{
			UIKitTools.Destroy(gameObject);
			return;
		}
		RunEntries(updateEntries, Time.deltaTime);
	}

	public void LateUpdate()
	{
		RunEntries(lateEntries, Time.deltaTime);
		if (!Application.isPlaying)
			CoroutineStep();
	}

	public bool CoroutineStep()
	{
		float now = Time.realtimeSinceStartup;
		float delta = now - lastTime;
		if (delta < 0.001f)
			return true;
		lastTime = now;
		RunEntries(routineEntries, delta);
		bool playing = Application.isPlaying;
		for (int i = destroyList.size - 1; i >= 0; --i)
		{
			DelayedDestroyEntry entry = destroyList[i];
			if (playing && !(entry.time < lastTime))
				continue;
			if (entry.obj != null)
				UIKitTools.Destroy(entry.obj);
			entry.obj = null;
			destroyList.RemoveAt(i);
		}
		if (updateEntries.size == 0 && lateEntries.size == 0 && routineEntries.size == 0 && destroyList.size == 0)
		{
			DestroySelf();
			return false;
		}
		return true;
	}

	public void OnApplicationQuit()
	{
		if (instance == this)
			instance = null;
		Object.DestroyImmediate(gameObject);
	}
}

// The coroutine that runs the update manager's real-time step once per frame, so that its
// list keeps running while the game's time scale is 0.
public class UpdateLoopIterator : IEnumerator<object>
{
	object yieldedValue;
	UpdateManager ownerManager;
	int iteratorState;

	public UpdateLoopIterator() { }

	public UpdateLoopIterator(UpdateManager owner) { ownerManager = owner; }

	public object Current { get { return yieldedValue; } }

	public bool MoveNext()
	{
		int state = iteratorState;
		iteratorState = -1;
		if (state != 0 && state != 1)
			return false;
		if (!Application.isPlaying || ownerManager == null || !ownerManager.CoroutineStep())
			return false;
		yieldedValue = null;
		iteratorState = 1;
		return true;
	}

	public void Dispose() { iteratorState = -1; }

	public void Reset() { throw new NotSupportedException(); }
}
