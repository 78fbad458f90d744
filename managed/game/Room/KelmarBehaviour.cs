using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// One main character in the room: it picks actions on a timer, walks to free cells of the
// placement grid keeping out of the table and the decorations, flinches, shakes and excites
// the room when touched, and once its hit points are used up flies to the collect target
// and is destroyed.
public class KelmarBehaviour : MonoBehaviour
{
	public enum KelmarAction { None = 0, Idle = 1, Flinch = 2, Wander = 3, Run = 4, SeekTable = 5, SeekItem = 6, SeekItemAlt = 7, Arrive = 8 }

	public enum KelmarEffect { None = 0, Effect1 = 1, Effect2 = 2, Effect3 = 3, Effect4 = 4 }

	public GameFlowController controller;
	public Transform root;
	public SwfMovieBehaviour movie;
	public SwfMovieBehaviour effectMovie;
	public Transform tableTransform;
	public Transform tablePoint;
	public BoxCollider tableBox;
	public BoxCollider bodyBox;
	public Transform collectTarget;
	public List<KelmarAction> actions = new List<KelmarAction>();
	public List<KelmarEffect> excitedEffects = new List<KelmarEffect>();
	public KelmarAction action;
	public KelmarEffect effect;
	public int slot;
	public int characterId;
	public bool collected;
	public bool blocked;
	public int hitPoints;
	public Vector3 target;
	public float speed;
	public float arriveDistance;
	public FoodData.FoodID areaFood;
	public float pixelsPerUnit;
	public float halfWidth;
	public float bottomMargin;
	public float topMargin;
	public float areaMinX;
	public float areaMaxX;
	public float areaMinY;
	public float areaMaxY;
	public float collectStep;
	public float wobbleFrequency;
	public float wobbleAmplitude;
	public float collectProgress;
	public bool comboCollect;

	// Trait switches of the character table.
	const int TraitEffect3 = 2;
	const int TraitEffect4 = 3;
	const int TraitAction5 = 4;
	const int TraitAction7 = 5;

	const float TableClearance = 0.7f;
	const float ItemReach = 0.2f;
	const float EdgePush = 0.1f;
	const float ShakeTime = 0.4f;
	const float ShakeStep = 0.03f;
	const float ExcitedTime = 5.0f;
	const float CollectTime = 1.0f;
	const float PivotRise = 0.6f;
	const float SparkleTime = 0.75f;
	const int CollectSound = 1;

	// The body's own transform: a component's transform never changes, and the body reads it
	// every frame.
	Transform body;

	void Awake()
	{
		body = transform;
		collected = false;
		blocked = false;
		hitPoints = 1;
		speed = 0.8f;
		arriveDistance = 0.035f;
		areaFood = FoodData.FoodID.None;
		pixelsPerUnit = 100.0f;
		collectStep = 0.01f;
		wobbleFrequency = 5.0f;
		wobbleAmplitude = 0.25f;
		collectProgress = 0.0f;
		comboCollect = false;
	}

	int Room { get { return (int)controller.roomId; } }

	void FindController()
	{
		if (controller == null)
			controller = GameObject.Find(GameNames.FlowControllerObject).GetComponent<GameFlowController>();
		if (root == null)
			root = transform.parent;
		// Init finds it too: a character can be collected in the frame it arrives, before Start.
		if (collectTarget == null)
			collectTarget = GameObject.Find(GameNames.CollectTarget).transform;
	}

	public void Init(int slot, int characterId, bool arriving)
	{
		FindController();
		effectMovie = root.Find(GameNames.EffectHolder).GetComponent<SwfMovieBehaviour>();
		RoomMovies.Load(effectMovie, AssetNames.RoomAssetPath(Room, AssetNames.NameOfIndexA(1)));
		ShowEffectHolder(false);
		SetEffect(KelmarEffect.None);
		this.slot = slot;
		this.characterId = characterId;
		KelmarParameters k = MasterData.Kelmars[characterId];
		hitPoints = k.Rare ? 3 : 1;
		switch (k.SpeedClass)
		{
			case 0: speed = 0.8f; break;
			case 1: speed = 0.4f; break;
			case 2: speed = 1.6f; break;
		}
		actions.Clear();
		actions.Add(KelmarAction.Idle);
		actions.Add(KelmarAction.Wander);
		actions.Add(KelmarAction.SeekItem);
		if (k.Traits[TraitAction7])
			actions.Add(KelmarAction.SeekItemAlt);
		if (k.Traits[TraitAction5])
			actions.Add(KelmarAction.SeekTable);
		movie = GetComponent<SwfMovieBehaviour>();
		RoomMovies.Load(movie, AssetNames.RoomAssetPath(Room, AssetNames.NumberedName1(characterId)));
		movie.loop = true;
		movie.SetUpStage();
		if (arriving)
			SetAction(KelmarAction.Arrive);
		else
			ChooseRandomAction();
		excitedEffects.Clear();
		if (k.Traits[TraitEffect3])
			excitedEffects.Add(KelmarEffect.Effect3);
		if (k.Traits[TraitEffect4])
			excitedEffects.Add(KelmarEffect.Effect4);
		root.position = ChooseTarget(0);
		KeepDepthAndWrite(root.position);
	}

	void Start()
	{
		FindController();
		tableTransform = GameObject.Find(GameNames.TableRoot).transform;
		tableBox = tableTransform.GetComponent<BoxCollider>();
		bodyBox = GetComponent<BoxCollider>();
		tablePoint = tableTransform.Find(GameNames.TableAnchor);
		Vector3 size = bodyBox.size;
		halfWidth = size.x / 2;
		bottomMargin = size.y / 3;
		topMargin = size.y / 6;
		if (GameDataManager.GetRoomFood(controller.roomId) == FoodData.FoodID.None)
			SetArea(FoodData.FoodID.Food2);
		RefreshArea();
		StartCoroutine(GameNames.BehaviourLoop);
	}

	// The body sits on the root and follows it first: a write that would store the local position
	// it already has only sends transform-change messages, so it is left out. The root's position
	// read for it is the step's start, as following the root (a write below it) leaves it as it was.
	void Update()
	{
		bool rootRead = root != null;
		Vector3 rootPosition = rootRead ? body.FollowPositionOf(root) : default(Vector3);
		CheckCollectedEnd();
		MoveStep(rootRead, rootPosition);
	}

	void CheckCollectedEnd()
	{
		if (collected && (movie == null || !movie.rootClip.isPlaying))
			DestroyRoot();
	}

	// The root is written right after its depth move, and nothing reads the moved world
	// position once it is written: the move is the world position write itself.
	void KeepDepthAndWrite(Vector3 p)
	{
		root.position = new Vector3(p.x, p.y, controller.DepthAt(p.y));
		rootMoved = false;
	}

	void ShowEffectHolder(bool shown)
	{
		Behaviour holder = effectMovie;
		ActiveUtil.SetActiveIfChanged(ref holder, shown);
	}

	// Actions ----------------------------------------------------------------------------

	public void SetAction(KelmarAction a)
	{
		if (collected)
			return;
		action = a;
		if (movie == null)
			return;
		movie.symbolName = MovieNameOf(a);
		movie.SetUpStage();
	}

	// The character's three movie names, made once for its id rather than at every action change.
	int namesOf = -1;
	string standName, walkName, runName;

	string MovieNameOf(KelmarAction a)
	{
		if (namesOf != characterId)
		{
			standName = AssetNames.NumberedName1(characterId);
			walkName = AssetNames.NumberedName2(characterId);
			runName = AssetNames.NumberedName3(characterId);
			namesOf = characterId;
		}
		switch (a)
		{
			case KelmarAction.Run: return runName;
			case KelmarAction.Wander:
			case KelmarAction.SeekTable:
			case KelmarAction.SeekItem:
			case KelmarAction.SeekItemAlt:
			case KelmarAction.Arrive: return walkName;
			default: return standName;
		}
	}

	public void ChooseRandomAction()
	{
		if (actions.Count > 0)
			SetAction(actions[Random.Range(0, actions.Count)]);
	}

	static bool Walks(KelmarAction a) { return a >= KelmarAction.Wander && a <= KelmarAction.Arrive; }

	IEnumerator BehaviourLoop()
	{
		while (true)
		{
			switch (action)
			{
				case KelmarAction.Idle: yield return Waits.Seconds(3); break;
				case KelmarAction.Flinch: yield return Waits.Seconds(0.5f); break;
				case KelmarAction.Wander: ChooseNewTarget(); yield return Waits.Seconds(3); break;
				case KelmarAction.Run: ChooseNewTarget(); yield return Waits.Seconds(5); break;
				case KelmarAction.SeekTable:
				case KelmarAction.SeekItem:
				case KelmarAction.SeekItemAlt:
				case KelmarAction.Arrive: ChooseNewTarget(); yield return Waits.Seconds(7); break;
				default: yield return Waits.Seconds(3); break;
			}
			if (action != KelmarAction.Run)
				ChooseRandomAction();
		}
	}

	// Targets ----------------------------------------------------------------------------

	public void ChooseNewTarget()
	{
		int mode = 0;
		if (action == KelmarAction.SeekTable || action == KelmarAction.Arrive)
			mode = 1;
		else if (action == KelmarAction.SeekItem || action == KelmarAction.SeekItemAlt)
			mode = 2;
		target = ChooseTarget(mode);
	}

	// A free cell of the mode: not holding any character's target, not the table, and
	// outside the decorations (0), near the table (1) or by a decoration (2).
	// Scratch of ChooseTarget, kept between choices.
	bool[] takenScratch;
	readonly List<int> freeScratch = new List<int>();
	// The controller's cell lists as flags by cell, made from the lists at each choice: a list
	// holds a cell exactly when its flag is set, and one pass over a list replaces a walk of it
	// for every cell.
	static bool[] coreScratch, modeScratch;

	public Vector3 ChooseTarget(int mode)
	{
		int count = controller.gridCount;
		bool[] taken = ClearedScratch(ref takenScratch, count);
		foreach (KelmarBehaviour other in controller.characters.Values)
		{
			if (other == null)
				continue;
			int cell = other.TargetCellOn(controller);
			if (cell != -1)
				taken[cell] = true;
		}
		bool[] core = FlagsOf(controller.coreCells, ref coreScratch, count);
		// Mode 0 passes the cells off the item list, 1 those on the near list, 2 those on the
		// item list, any other mode every cell.
		List<int> modeCells = mode == 1 ? controller.nearCells : mode == 0 || mode == 2 ? controller.itemCells : null;
		bool[] listed = modeCells != null ? FlagsOf(modeCells, ref modeScratch, count) : null;
		bool wantListed = mode != 0;
		List<int> free = freeScratch;
		free.Clear();
		for (int i = 0; i < count; ++i)
		{
			if (taken[i] || core[i])
				continue;
			if (listed == null || listed[i] == wantListed)
				free.Add(i);
		}
		return PickTarget(free);
	}

	// The target's cell as the controller finds it, kept with the target and the grid it was found
	// on: every choice of any character asks for every character's, and targets change far less
	// often. A grid is built whole into a new array, so the array stands for the grid.
	Vector2[] cellGrid;
	float cellX, cellY;
	int targetCell;

	int TargetCellOn(GameFlowController c)
	{
		if (cellGrid == null || (object)cellGrid != (object)c.grid || target.x != cellX || target.y != cellY)
		{
			targetCell = c.CellAt(target.x, target.y);
			cellGrid = c.grid;
			cellX = target.x;
			cellY = target.y;
		}
		return targetCell;
	}

	static bool[] ClearedScratch(ref bool[] scratch, int count)
	{
		if (scratch == null || scratch.Length != count)
			scratch = new bool[count];
		else
			System.Array.Clear(scratch, 0, count);
		return scratch;
	}

	static bool[] FlagsOf(List<int> cells, ref bool[] scratch, int count)
	{
		bool[] flags = ClearedScratch(ref scratch, count);
		for (int k = 0; k < cells.Count; ++k)
		{
			int cell = cells[k];
			if (cell >= 0 && cell < count)
				flags[cell] = true;
		}
		return flags;
	}

	public Vector3 PickTarget(List<int> cells)
	{
		if (cells.Count == 0)
			return PickRandomPoint();
		return controller.RandomPointInCell(cells[Random.Range(0, cells.Count)], root.position.z);
	}

	public Vector3 PickRandomPoint()
	{
		return new Vector3(Random.Range(GameFlowController.FloorLeft, GameFlowController.FloorRight),
			Random.Range(GameFlowController.FloorBottom, GameFlowController.FloorTop), root.position.z);
	}

	public Vector3 TablePointPosition() { return new Vector3(tablePoint.position.x, tablePoint.position.y, root.position.z); }

	public void SetTargetToTablePoint() { target = TablePointPosition(); }

	// Moving -----------------------------------------------------------------------------

	void MoveStep(bool rootRead, Vector3 rootPosition)
	{
		if (collected || !Walks(action))
			return;
		Vector3 start = rootRead ? rootPosition : root.position;
		if (Mathf.Abs(target.x - start.x) < arriveDistance && Mathf.Abs(target.y - start.y) < arriveDistance)
		{
			if (action != KelmarAction.Run)
			{
				SetAction(KelmarAction.Idle);
				return;
			}
			ChooseNewTarget();
		}
		float factor = action == KelmarAction.Run ? 2 : 1;
		// Choosing a target only reads the root, so the position read above still holds.
		Vector3 old = start;
		// The first turn asks whether the step can turn on the stand-in, and on it makes the
		// first move in the same call.
		turnOnStandIn = root.UnturnedStepToward(start, target, Time.deltaTime, speed, factor, out movedLocal, out movedWorld);
		Quaternion oldRotation = default(Quaternion);
		if (turnOnStandIn)
			rootMoved = true;
		else
			oldRotation = TurnRootAndMove(start, factor);
		KeepFromTablePoint();
		bool goUp = true;
		AvoidItems(ref goUp);
		Vector3 p = movedWorld;
		if ((p.x < GameFlowController.FloorLeft && p.x < old.x) || (p.x > GameFlowController.FloorRight && p.x > old.x))
		{
			MoveRoot(old);
			target.y += goUp ? EdgePush : -EdgePush;
		}
		KeepDepthAndWrite(movedWorld);
		if (!turnOnStandIn)
			root.rotation = oldRotation;
	}

	// The first turn and move of a step on the turned root itself; gives the rotation the root
	// had before, for the step to turn it back.
	Quaternion TurnRootAndMove(Vector3 start, float factor)
	{
		Quaternion oldRotation = root.rotation;
		Vector3 forward = TurnRootTo(target);
		MoveRoot(start + forward * Time.deltaTime * speed * factor);
		return oldRotation;
	}

	// A step moves the root several times. Each move is played on a stand-in: the local
	// position a write of the world position would store, and the world position read back
	// from it, both from the parent as the engine computes them. The root itself is written
	// once, before a turn (which reads it) and at the end of the step, with the same result
	// as writing at every move and fewer transform-change messages to its children. From its
	// first move on, the step's root position is the stand-in's world position.
	bool rootMoved;
	Vector3 movedLocal;
	Vector3 movedWorld;

	void MoveRoot(Vector3 world)
	{
		movedLocal = root.LocalPositionFor(world, out movedWorld);
		rootMoved = true;
	}

	void WriteMovedRoot()
	{
		if (!rootMoved)
			return;
		rootMoved = false;
		root.localPosition = movedLocal;
	}

	// The step turns the root back at its end. While the root and all above it are unturned
	// (exactly, in their local rotations), the turn's forward axis is the one the engine's look-at
	// gives a transform without parent at the root's world position, bit for bit the root's own
	// after its look-at: the root with its collider is neither turned nor turned back, and stays
	// unturned through the step. A look-at at the point itself leaves that rotation unturned, like
	// the root.
	bool turnOnStandIn;

	Vector3 TurnRootTo(Vector3 point)
	{
		if (!turnOnStandIn)
		{
			WriteMovedRoot();
			root.LookAt(point);
			return root.forward;
		}
		Vector3 forward;
		root.UnturnedLookAtForward(movedWorld, point, out forward);
		return forward;
	}

	// Nothing in a step moves the table point (it is not below the root): it is read once.
	void KeepFromTablePoint()
	{
		Vector3 here = movedWorld;
		Vector3 table = tablePoint.position;
		// Vector3.Distance(table, here) in its own order of operations, on floats: the vector
		// operators inlined ahead of time copy their operands about for every use.
		float dx = table.x - here.x, dy = table.y - here.y, dz = table.z - here.z;
		float d = Mathf.Sqrt(dx * dx + dy * dy + dz * dz);
		if (d < TableClearance)
		{
			Vector3 forward = TurnRootTo(table);
			MoveRoot(here - forward * (TableClearance - d));
		}
	}

	// One decoration at most pushes the character back per frame; goUp says whether the
	// character stands above the decoration that pushed it.
	void AvoidItems(ref bool goUp)
	{
		goUp = true;
		List<SwfMovieBehaviour> items = controller.activeRoomItems;
		for (int i = 0; i < items.Count; ++i)
		{
			SwfMovieBehaviour item = items[i];
			Transform itemTransform = ItemTransform(i, item);
			Vector3 c = itemTransform.position;
			// The item's width is a bounds walk: only an item within reach in y needs it. Nothing
			// moves the root before a push, so its moved position is read where it lies.
			if (Mathf.Abs(movedWorld.y - c.y) > ItemReach)
				continue;
			if (PushedBy(item, itemTransform, c, ref goUp))
				return;
		}
	}

	// The push of a decoration at c within reach in y, when the character stands too close to
	// it; says whether it pushed. Kept out of the walk over the decorations, which mostly finds
	// none within reach.
	bool PushedBy(SwfMovieBehaviour item, Transform itemTransform, Vector3 c, ref bool goUp)
	{
		Vector3 here = movedWorld;
		float dx = here.x - c.x;
		float dy = Mathf.Abs(here.y - c.y);
		float r = item.rootClip.width * itemTransform.lossyScale.x / 100;
		if (dx > r)
			return false;
		float dist = Vector3.Distance(c, here);
		float t = dy / ItemReach;
		if (t < 0.5f)
			t = 0.5f;
		float allowed = r - (r - ItemReach) * t;
		if (!(dist < allowed))
			return false;
		Vector3 forward = TurnRootTo(c);
		MoveRoot(here - forward * (allowed - dist));
		goUp = movedWorld.y >= c.y;
		return true;
	}

	// The decorations' transforms by their place in the list, shared by the characters: a live
	// component's transform never changes, and every character asks for each of them every frame.
	static SwfMovieBehaviour[] itemKeys = new SwfMovieBehaviour[0];
	static Transform[] itemTransforms = new Transform[0];

	static Transform ItemTransform(int i, SwfMovieBehaviour item)
	{
		if (i < itemKeys.Length && (object)itemKeys[i] == (object)item && item != null)
			return itemTransforms[i];
		Transform t = item.transform;
		if (i >= itemKeys.Length)
		{
			System.Array.Resize(ref itemKeys, i + 1);
			System.Array.Resize(ref itemTransforms, i + 1);
		}
		itemKeys[i] = item;
		itemTransforms[i] = t;
		return t;
	}

	// Table area -------------------------------------------------------------------------

	public void SetArea(FoodData.FoodID food)
	{
		areaFood = food;
		Vector3 t = tableTransform.localPosition;
		Vector3 size = tableBox.size;
		areaMinX = (t.x - size.x / 2) / pixelsPerUnit - halfWidth;
		areaMaxX = (t.x + size.x / 2) / pixelsPerUnit + halfWidth;
		areaMinY = (t.y - size.y / 2) / pixelsPerUnit - bottomMargin;
		areaMaxY = (t.y + size.y / 2) / pixelsPerUnit + topMargin;
	}

	// A character standing on the table moves onto the nearest edge of the grown area.
	public void RefreshArea()
	{
		FoodData.FoodID f = GameDataManager.GetRoomFood(controller.roomId);
		if (f != FoodData.FoodID.None && f != areaFood)
			SetArea(f);
		Vector3 p = root.position;
		if (!(areaMinX < p.x && p.x < areaMaxX && areaMinY < p.y && p.y < areaMaxY))
			return;
		float dL = Mathf.Abs(p.x - areaMinX), dR = Mathf.Abs(p.x - areaMaxX);
		float dB = Mathf.Abs(p.y - areaMinY), dT = Mathf.Abs(p.y - areaMaxY);
		float dx = dL < dR ? dL : dR;
		float dy = dB < dT ? dB : dT;
		if (dy < dx)
			TransformUtil.SetWorldY(root, dB < dT ? areaMinY : areaMaxY);
		else
			TransformUtil.SetWorldX(root, dL < dR ? areaMinX : areaMaxX);
	}

	// Touches ----------------------------------------------------------------------------

	public bool Hit(int damage)
	{
		if (blocked || collected)
			return false;
		hitPoints -= damage;
		if (hitPoints < 0)
			hitPoints = 0;
		if (hitPoints < 1)
			return Collect();
		SoundPlayer.Play(VoiceSound());
		controller.ExciteCharacters();
		SetAction(KelmarAction.Flinch);
		RestartCoroutine(GameNames.Shake, Shake());
		return false;
	}

	int VoiceSound() { return SoundIds.IndexOf(MasterData.Kelmars[characterId].VoiceName); }

	public bool Collect()
	{
		if (blocked || collected)
			return false;
		SetEffect(KelmarEffect.None);
		collected = true;
		GameDataManager.IncrementKelmarCount(characterId);
		AnalyticsTracker.TrackPageView(GameNames.CollectPagePrefix + characterId, false);
		controller.RemoveCharacter(slot);
		controller.RewardTap(characterId);
		GetComponent<Collider>().enabled = false;
		StartCoroutine(CoroutineUtil.DelayedAction(1.0f, delegate { SoundPlayer.Play(CollectSound); }));
		SoundPlayer.Play(CollectSoundFor(controller.comboCount));
		StopCoroutine(GameNames.Shake);
		if (controller.comboCount >= 2)
			comboCollect = true;
		StartCoroutine(CollectFlight());
		return true;
	}

	int CollectSoundFor(int combo)
	{
		switch (combo)
		{
			case 5: return 63;
			case 10: return 64;
			case 15: return 65;
			case 20: return 66;
			default: return VoiceSound();
		}
	}

	IEnumerator CollectFlight()
	{
		Vector3 start = root.position;
		Vector3 goal = new Vector3(collectTarget.position.x, collectTarget.position.y, start.z);
		Vector3 startScale = transform.localScale;
		Vector3 goalScale = new Vector3(0.2f, 0.2f, startScale.z);
		Transform pivot = new GameObject(GameNames.FlightPivot).transform;
		pivot.parent = root;
		pivot.localPosition = Vector3.zero;
		TransformUtil.Reparent(transform, pivot);
		TransformUtil.SetLocalY(transform, transform.localPosition.y - PivotRise);
		TransformUtil.SetLocalY(pivot, pivot.localPosition.y + PivotRise);
		Vector3 last = start;
		float previousAngle = 0;
		int sparkles = 0;
		float nextSparkle = 0;
		float end = Time.time + CollectTime;
		// The time holds still within a step, so each step reads it once.
		for (float now = Time.time; now < end; now = Time.time)
		{
			collectProgress = 1.0f - (end - now);
			float u = Mathf.Min(collectProgress + 0.1f, 1);
			Vector3 p = Vector3.Lerp(start, goal, u);
			p.x += Mathf.Sin(now * wobbleFrequency) * wobbleAmplitude * (1 - collectProgress);
			root.position = p;
			if (last != p)
			{
				float w = Mathf.Min(collectProgress, 0.7f);
				float angle = Mathf.Clamp(Mathf.Atan2(last.y - p.y, last.x - p.x) * 57.2958f + 90, -25, 25) * w;
				if (Mathf.Abs(angle - previousAngle) > 1)
					angle = angle > previousAngle ? previousAngle + 1 : previousAngle - 1;
				TransformUtil.SetEulerZ(body, angle);
				last = p;
				previousAngle = angle;
			}
			body.localScale = Vector3.Lerp(startScale, goalScale, collectProgress);
			movie.rootClip.alpha = Mathf.Clamp(1 - collectProgress + 0.2f, 0.2f, 1);
			if (comboCollect && collectProgress >= nextSparkle)
			{
				sparkles++;
				nextSparkle = sparkles * (1.0f / 6) + Random.Range(-1.0f / 12, 1.0f / 12);
				StartCoroutine(Sparkle());
			}
			yield return Waits.Seconds(collectStep);
		}
		DestroyRoot();
		yield return null;
	}

	public SwfMovieBehaviour CreateSparkle()
	{
		Transform t = Instantiate(controller.effectObject) as Transform;
		if (t == null)
			return null;
		TransformUtil.ReparentKeepScale(t, root);
		t.localPosition = Vector3.zero;
		t.gameObject.active = true;
		SwfMovieBehaviour s = t.GetComponent<SwfMovieBehaviour>();
		s.gameObject.name = GameNames.SparkleObject;
		int combo = controller.comboCount;
		int size = combo < 6 ? 0 : combo < 11 ? 1 : 2;
		s.symbolName = AssetNames.NameOfIndexC(size);
		s.loop = true;
		s.SetUpStage();
		s.rootClip.visible = true;
		return s;
	}

	IEnumerator Sparkle()
	{
		SwfMovieBehaviour s = CreateSparkle();
		if (s == null)
			yield break;
		// The sparkle's transform, taken once: it is used only while the sparkle exists.
		Transform st = s.transform;
		Vector3 startScale = st.localScale;
		Vector3 goalScale = new Vector3(0.2f, 0.2f, startScale.z);
		Vector3 start = st.position;
		float baseX = start.x;
		float baseY = start.y;
		float end = Time.time + SparkleTime;
		for (float now = Time.time; now < end && s != null; now = Time.time)
		{
			float t = (SparkleTime - (end - now)) / SparkleTime;
			st.localScale = Vector3.Lerp(startScale, goalScale, collectProgress);
			st.SetPositionXY(baseX, baseY + SparkleTime * t);
			yield return Waits.Seconds(collectStep);
		}
		if (s != null)
			Destroy(s.gameObject);
		yield return null;
	}

	IEnumerator Shake()
	{
		float baseX = root.localPosition.x;
		float end = Time.time + ShakeTime;
		while (Time.time < end)
		{
			TransformUtil.SetLocalX(root, Mathf.Sin(Time.time * 77.5f) / 37.5f + baseX);
			yield return Waits.Seconds(ShakeStep);
		}
		TransformUtil.SetLocalX(root, baseX);
		yield return null;
	}

	// Excitement -------------------------------------------------------------------------

	public void StartExcited()
	{
		if (collected)
			return;
		RestartCoroutine(GameNames.ExcitedRun, ExcitedRun());
	}

	IEnumerator ExcitedRun()
	{
		if (action != KelmarAction.Run && action != KelmarAction.Flinch)
			ChooseNewTarget();
		SetAction(KelmarAction.Run);
		SetRandomEffect(excitedEffects);
		yield return Waits.Seconds(ExcitedTime);
		ChooseRandomAction();
		if (collected)
			yield return null;
		SetEffect(KelmarEffect.None);
		yield return null;
	}

	public void Block()
	{
		if (gameObject != null)
			blocked = true;
	}

	public void Unblock()
	{
		if (gameObject != null)
			blocked = false;
	}

	public void SetEffect(KelmarEffect e)
	{
		if (collected || e == effect)
			return;
		effect = e;
		if (effectMovie == null)
			return;
		ShowEffectHolder(e != KelmarEffect.None);
		effectMovie.symbolName = AssetNames.NameOfIndexA((int)e);
		effectMovie.SetUpStage();
	}

	public void SetRandomEffect(List<KelmarEffect> list)
	{
		if (list.Count > 0)
			SetEffect(list[Random.Range(0, list.Count)]);
	}

	public void DestroyRoot()
	{
		if (root != null)
			Destroy(root.gameObject);
	}
}
