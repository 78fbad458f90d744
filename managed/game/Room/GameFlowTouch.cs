using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using GamePlaceholders;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// Touches on the room's characters and visitors, the reward of a collect with its combo and
// the header's pulses, and the 12 x 10 placement grid over the floor.
public partial class GameFlowController
{
	public const int GridColumns = 12;
	public const int GridRows = 10;
	public const float FloorLeft = -3.0f;
	public const float FloorRight = 3.0f;
	public const float FloorBottom = -3.35f;
	public const float FloorTop = 1.7f;
	const float NearDistance = 1.0f;
	const float CoreDistance = 0.4f;
	const float ItemDistance = 0.8f;
	const float FlashAlpha = 0.7f;

	// Touch ------------------------------------------------------------------------------

	void Update()
	{
		// The first touch alone, without the array of all of them a frame.
		if (Input.touchCount == 0)
			return;
		Touch first = Input.GetTouch(0);
		if (first.phase == TouchPhaseCode.Began || first.phase == TouchPhaseCode.Moved)
			OnTouch(new Vector3(first.position.x, first.position.y, touchDepth), first.phase == TouchPhaseCode.Began);
	}

	// A finger on the room: each character or visitor it passes over is hit once per touch.
	public void OnTouch(Vector3 screenPoint, bool began)
	{
		Ray ray = Camera.main.ScreenPointToRay(screenPoint);
		if (began)
			lastTouchedId = 0;
		RaycastHit hit;
		if (!Physics.Raycast(ray, out hit, touchRayLength))
			return;
		Collider collider = hit.collider;
		bool character = collider.gameObject.tag == GameNames.MainCharacterTag;
		bool visitor = !character && collider.gameObject.tag == GameNames.VisitorTag;
		if (!character && !visitor)
		{
			lastTouchedId = 0;
			return;
		}
		GameObject owner = collider.transform.parent.gameObject;
		if (owner.GetInstanceID() == lastTouchedId)
			return;
		lastTouchedId = owner.GetInstanceID();
		if (visitor)
		{
			touchedVisitor = collider.GetComponent<ObasanBehaviour>();
			TouchVisitor(touchedVisitor);
			return;
		}
		touchedCharacter = collider.GetComponent<KelmarBehaviour>();
		if (touchedCharacter == null || touchedCharacter.collected)
			return;
		if (touchedCharacter.Hit(1))
		{
			if (GameDataManager.GetProgressComplete())
				return;
			if (characters.Count > 0 && characterContainer.childCount > 0)
				return;
			TutorialGuide.OnAction(3);
		}
		else if (touchedCharacter.blocked)
		{
			touchedVisitor = owner.GetComponentInChildren<ObasanBehaviour>();
			TouchVisitor(touchedVisitor);
		}
	}

	public void TouchVisitor(ObasanBehaviour visitor)
	{
		if (visitor == null || visitor.defeated)
			return;
		visitor.Hit(1);
	}

	// Rewards ----------------------------------------------------------------------------

	public void UpdateCombo()
	{
		if (!(lastTapTime + comboWindow >= Time.time))
			comboCount = 1;
		else
			comboCount++;
		lastTapTime = Time.time;
	}

	// Money by the combo, score never multiplied.
	public void RewardTap(int id)
	{
		UpdateCombo();
		int multiplier = comboCount <= 5 ? 1 : comboCount <= 10 ? 2 : 3;
		KelmarParameters k = MasterData.Kelmars[id];
		GameDataManager.AddMoney(multiplier * k.MoneyReward, false);
		GameDataManager.AddScore(k.ScoreReward, false);
		StartCoroutine(RewardDisplay(GameDataManager.GetMoney(), GameDataManager.GetScore(), id));
		ExciteCharacters();
	}

	public void ExciteCharacters()
	{
		foreach (KelmarBehaviour character in new List<KelmarBehaviour>(characters.Values))
		{
			if (character != null && !character.collected)
				character.StartExcited();
		}
	}

	public static bool RoomAllGot(RoomData.RoomID room)
	{
		List<int> ids = RoomTables.AllKelmars(room);
		if (ids.Count == 0)
			return false;
		foreach (int id in ids)
		{
			if (!GameDataManager.HasKelmar(id))
				return false;
		}
		return true;
	}

	public void ShowNoticeIfRoomComplete()
	{
		if (!GameDataManager.IsRoomVisited(roomId) && RoomAllGot(roomId))
			GameBootstrap.LoadScene(GameNames.NoticeScene);
	}

	IEnumerator RewardDisplay(int money, int score, int id)
	{
		yield return Waits.Seconds(rewardDelay);
		if (RoomTables.IsNewKelmar(id))
			HeaderBarDisplay.SetBadge(true);
		ShowNoticeIfRoomComplete();
		HeaderBar.SetScoreLabel(score);
		StartCoroutine(PulseWidget(scorePulseA, scoreScaleA, scorePulseX, scorePulseY));
		StartCoroutine(PulseWidget(scorePulseB, scoreScaleB, flashPulseX, flashPulseY));
		StartCoroutine(PulseWidget(flashPulse, flashScale, flashPulseX, flashPulseY));
		yield return Waits.Seconds(moneyLabelDelay);
		HeaderBar.SetMoneyLabel(money);
		StartCoroutine(PulseWidget(moneyPulse, moneyScale, moneyPulseX, moneyPulseY));
		yield return null;
	}

	// Swells the widget to its peak scale and back; the flash also fades in and out.
	IEnumerator PulseWidget(Transform widget, Vector3 restScale, float xFactor, float yFactor)
	{
		if (widget.localScale.x != restScale.x)
			yield break;
		Vector3 peak = new Vector3(restScale.x * xFactor, restScale.y * yFactor, restScale.z);
		bool flash = widget.name == flashPulse.name;
		if (flash)
			flashSprite.SetAlpha(0);
		float end = Time.time + pulseDuration;
		while (Time.time < end)
		{
			float t = (pulseDuration - (end - Time.time)) / pulseDuration;
			if (t < 0.5f)
			{
				float u = 2 * t;
				widget.localScale = Vector3.Lerp(restScale, peak, u);
				if (flash)
					flashSprite.SetAlpha(u * FlashAlpha);
			}
			else
			{
				float u = (t - 0.5f) * 2;
				widget.localScale = Vector3.Lerp(peak, restScale, u);
				if (flash)
					flashSprite.SetAlpha(FlashAlpha - u * FlashAlpha);
			}
			yield return Waits.Seconds(pulseFrameDelay);
		}
		if (flash)
			flashSprite.SetAlpha(0);
		widget.localScale = restScale;
		yield return null;
	}

	// Grid -------------------------------------------------------------------------------

	public void BuildGrid()
	{
		gridCount = GridColumns * GridRows;
		grid = new Vector2[gridCount];
		cellWidth = 6.0f / GridColumns;
		cellHalfWidth = cellWidth / 2;
		cellHeight = 5.05f / GridRows;
		cellHalfHeight = cellHeight / 2;
		int i = 0;
		for (int row = GridRows - 1; row >= 0; --row)
		{
			for (int column = 0; column < GridColumns; ++column)
				grid[i++] = new Vector2(column * cellWidth + cellHalfWidth + FloorLeft, row * cellHeight + cellHalfHeight + FloorBottom);
		}
	}

	public void ComputeCellLists()
	{
		Vector3 anchor = tableAnchor.position;
		for (int i = 0; i < gridCount; ++i)
		{
			float cx = grid[i].x;
			float cy = grid[i].y;
			float d = Vector3.Distance(anchor, new Vector3(cx, cy, anchor.z));
			if (d <= NearDistance)
				nearCells.Add(i);
			if (d <= CoreDistance)
				coreCells.Add(i);
			foreach (SwfMovieBehaviour item in activeRoomItems)
			{
				Vector3 p = item.transform.position;
				if (item.enabled && p.y < cy - cellHalfHeight * 0.5f && Vector3.Distance(p, new Vector3(cx, cy, p.z)) <= ItemDistance)
					itemCells.Add(i);
			}
		}
	}

	public bool IsNearCell(int i) { return Holds(nearCells, i); }
	public bool IsCoreCell(int i) { return Holds(coreCells, i); }
	public bool IsItemCell(int i) { return Holds(itemCells, i); }

	// A plain walk of the short list: a target choice asks for every cell.
	static bool Holds(List<int> cells, int i)
	{
		for (int k = 0; k < cells.Count; ++k)
		{
			if (cells[k] == i)
				return true;
		}
		return false;
	}

	public float CellLeft(int i) { return grid[i].x - cellHalfWidth; }
	public float CellRight(int i) { return grid[i].x + cellHalfWidth; }
	public float CellBottom(int i) { return grid[i].y - cellHalfHeight; }
	public float CellTop(int i) { return grid[i].y + cellHalfHeight; }

	// The lowest cell holding the point, edges included; -1 off the floor. Only the cells next
	// to the one the point's offsets fall in can hold it (rounding moves a point across one
	// edge at most), so on the built grid those are tried, in index order, by their own edges.
	public int CellAt(float x, float y)
	{
		// Written so that a point that is not a number is off the floor too (as no edge holds it).
		if (!(x >= FloorLeft && x <= FloorRight && y >= FloorBottom && y <= FloorTop))
			return -1;
		if (gridCount != GridColumns * GridRows || grid == null || grid.Length != gridCount)
			return ScanCellAt(x, y, 0, gridCount - 1);
		// The bounds as the minimum and maximum written out: the library's are calls.
		int column = (int)((x - FloorLeft) / cellWidth);
		if (column > GridColumns - 1)
			column = GridColumns - 1;
		int rowFromBottom = (int)((y - FloorBottom) / cellHeight);
		int row = GridRows - 1 - (rowFromBottom < GridRows - 1 ? rowFromBottom : GridRows - 1);
		int lastRow = row + 1 < GridRows - 1 ? row + 1 : GridRows - 1;
		int firstColumn = column - 1 > 0 ? column - 1 : 0;
		int lastColumn = column + 1 < GridColumns - 1 ? column + 1 : GridColumns - 1;
		for (int r = row - 1 > 0 ? row - 1 : 0; r <= lastRow; ++r)
		{
			int cell = ScanCellAt(x, y, r * GridColumns + firstColumn, r * GridColumns + lastColumn);
			if (cell != -1)
				return cell;
		}
		return -1;
	}

	// The lowest of the cells first..last holding the point, -1 if none; each edge as the edge
	// getters above give it, without a call for each.
	int ScanCellAt(float x, float y, int first, int last)
	{
		Vector2[] centres = grid;
		float halfWidth = cellHalfWidth, halfHeight = cellHalfHeight;
		for (int i = first; i <= last; ++i)
		{
			Vector2 c = centres[i];
			if (c.x - halfWidth <= x && x <= c.x + halfWidth && c.y - halfHeight <= y && y <= c.y + halfHeight)
				return i;
		}
		return -1;
	}

	// A point in the inner half of the cell.
	public Vector3 RandomPointInCell(int i, float z)
	{
		float cx = grid[i].x;
		float cy = grid[i].y;
		float x = Random.Range(cx - cellHalfWidth * 0.5f, cx + cellHalfWidth * 0.5f);
		float y = Random.Range(cy - cellHalfHeight * 0.5f, cy + cellHalfHeight * 0.5f);
		return new Vector3(x, y, z);
	}
}
