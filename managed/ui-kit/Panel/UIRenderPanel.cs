using System.Collections.Generic;
using OrvexEngine;

public enum UIClipMode
{
	Unclipped = 0,
	ClipRect = 1,
	ClipRectAlt = 2,
	ClipFeathered = 3,
}

public enum UIPanelDebugMode
{
	None = 0,
	Hidden = 1,
	Shown = 2,
}

// Turns the widgets below it into one draw batch per material: it watches the transforms
// between itself and its widgets, rebuilds only what changed, writes each material's quads
// in ascending widget depth, and can clip them to a rectangle.
public class UIRenderPanel : MonoBehaviour
{
	public const string batchNamePrefix = "_UIBatch (";
	public const string batchNameSuffix = ")";
	const float cullPauseSeconds = 0.15f;

	public bool emitNormals;
	public bool useDepthPass;
	public bool staticWidgets;
	[SerializeField] float m_Opacity = 1;
	[SerializeField] UIPanelDebugMode m_DebugMode = UIPanelDebugMode.Hidden;
	[SerializeField] UIClipMode m_ClipMode = UIClipMode.Unclipped;
	[SerializeField] Vector4 m_ClipRect = new Vector4(0, 0, 0, 0);
	[SerializeField] Vector2 m_ClipFeather = new Vector2(40, 40);

	// Every transform from a widget up to (not including) the panel, in insertion order.
	Dictionary<Transform, UIPanelNode> nodeIndex = new Dictionary<Transform, UIPanelNode>();
	UIKitList<UIPanelNode> nodeTable = new UIKitList<UIPanelNode>();
	UIKitList<UIWidget> widgetList = new UIKitList<UIWidget>();
	UIKitList<Material> dirtyMaterials = new UIKitList<Material>();
	UIKitList<UIDrawBatch> batchList = new UIKitList<UIDrawBatch>();
	UIKitList<Vector3> vertexBuffer = new UIKitList<Vector3>();
	UIKitList<Vector3> normalBuffer = new UIKitList<Vector3>();
	UIKitList<Vector4> tangentBuffer = new UIKitList<Vector4>();
	UIKitList<Vector2> uvBuffer = new UIKitList<Vector2>();
	UIKitList<Color32> colorBuffer = new UIKitList<Color32>();
	UIBatchFillRecord lastFill = new UIBatchFillRecord();
	Transform cachedPanelTransform;
	Camera renderCamera;
	List<Transform> lostNodes = new List<Transform>();
	int layerCache = -1;
	bool sortPending;
	bool rebuildRequested;
	bool dirtyFlag;
	bool widgetsJoined;
	float matrixStamp;
	Matrix4x4 worldToPanel = Matrix4x4.identity;
	// The matrix the running widget refresh bakes with, and a count of worldToPanel's refreshes.
	Matrix4x4 callMatrix;
	int matrixVersion;
	Vector2 clipMin;
	Vector2 clipMax;
	bool forceFullCull;
	float cullResumeTime;
	bool cullingWasActive;

	// The last scan's readings of the table's transforms and widgets, taken in one engine call
	// each instead of several calls per node; scanCount is 0 when this frame had no scan.
	Transform[] scanTransforms = new Transform[0];
	Behaviour[] scanWidgets = new Behaviour[0];
	Vector3[] scanPositions = new Vector3[0];
	Quaternion[] scanRotations = new Quaternion[0];
	Vector3[] scanScales = new Vector3[0];
	Transform[] scanParents = new Transform[0];
	byte[] scanActive = new byte[0];
	byte[] scanEnabled = new byte[0];
	int scanCount;
	// Bumped whenever a node joins or leaves the table or changes its widget; the scan's
	// transform and widget arrays are refilled only then (each store of a reference is checked).
	int tableVersion;
	int scannedVersion = -1;
	// The scan's slots hold the same transforms as at the previous scan.
	bool scanSlotsKept;
	int filledSlots;

	static float[] scratchFloats = new float[4];
	static UIKitList<UIPanelNode> nodeScratch = new UIKitList<UIPanelNode>();

	// ---- Accessors ----

	public Transform panelTransform
	{
		get
		{
			if (cachedPanelTransform == null)
				cachedPanelTransform = transform;
			return cachedPanelTransform;
		}
	}

	public UIKitList<UIWidget> widgets { get { return widgetList; } }

	public UIKitList<UIDrawBatch> batches
	{
		get
		{
			for (int i = batchList.size - 1; i >= 0; --i)
				if (batchList[i] == null)
					batchList.RemoveAt(i);
			return batchList;
		}
	}

	public bool materialsChanged { get { return dirtyFlag; } }

	public Camera GetRenderCamera() { return renderCamera; }

	public float opacity
	{
		get { return m_Opacity; }
		set
		{
			float v = Mathf.Clamp01(value);
			if (v == m_Opacity)
				return;
			m_Opacity = v;
			forceFullCull = true;
			for (int i = 0; i < batchList.size; ++i)
				if (batchList[i] != null)
					MarkMaterialDirty(batchList[i].GetMaterial(), false);
			for (int i = 0; i < widgetList.size; ++i)
				if (widgetList[i] != null)
					widgetList[i].SetChangedFlag();
		}
	}

	public int debugMode
	{
		get { return (int)m_DebugMode; }
		set
		{
			if ((int)m_DebugMode == value)
				return;
			m_DebugMode = (UIPanelDebugMode)value;
			UIKitList<UIDrawBatch> live = batches;
			for (int i = 0; i < live.size; ++i)
			{
				GameObject go = live[i].gameObject;
				UIKitTools.SetObjectActive(go, false);
				go.hideFlags = (HideFlags)(value == 2 ? 12 : 13);
				UIKitTools.SetObjectActive(go, true);
			}
		}
	}

	public int clipMode
	{
		get { return (int)m_ClipMode; }
		set
		{
			if ((int)m_ClipMode == value)
				return;
			forceFullCull = true;
			m_ClipMode = (UIClipMode)value;
			matrixStamp = 0;
			PushBatchState();
		}
	}

	public Vector4 clipRect { get { return m_ClipRect; } }

	public Vector2 clipFeather
	{
		get { return m_ClipFeather; }
		set
		{
			if (value != m_ClipFeather)
			{
				m_ClipFeather = value;
				PushBatchState();
			}
		}
	}

	// While the rectangle keeps moving (a scroll) culling waits until shortly after the last
	// change; the first change ever does not wait.
	public void SetClipRange(Vector4 range)
	{
		if (!(range != m_ClipRect))
			return;
		cullResumeTime = cullResumeTime == 0 ? 0.001f : Time.realtimeSinceStartup + cullPauseSeconds;
		forceFullCull = true;
		m_ClipRect = range;
		matrixStamp = 0;
		PushBatchState();
	}

	// ---- Widgets and their transforms ----

	public void RegisterWidget(UIWidget w)
	{
		if (w == null)
			return;
		UIPanelNode node = TrackTransform(w.GetOwnTransform());
		if (node == null)
			return;
		node.widget = w;
		w.panelNode = node;
		++tableVersion;
		if (!widgetList.Contains(w))
			widgetList.Add(w);
		AddDirty(w.GetMaterial());
		sortPending = true;
		widgetsJoined = true;
	}

	public void UnregisterWidget(UIWidget w)
	{
		if (w == null)
			return;
		Transform t = w.GetOwnTransform();
		UIPanelNode node = FindNode(t);
		if (node != null)
		{
			if (node.GetVisibility() == 1)
				AddDirty(w.GetMaterial());
			node.widget = null;
			++tableVersion;
			UntrackTransform(t);
		}
		widgetList.Remove(w);
		// Its geometry no longer writes ahead into this panel's batch storage.
		UIWidgetGeometry g = w.GetGeometry();
		if (g != null)
			lastFill.Release(g, g.fillEntry);
	}

	public void MarkMaterialDirty(Material m, bool sort)
	{
		if (m == null)
			return;
		if (sort)
			sortPending = true;
		AddDirty(m);
	}

	// Widgets rebuilt one after another mostly share the material added last; the same reference is
	// already listed, without the engine's comparisons. That test is inlined, the listing is not.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	void AddDirty(Material m)
	{
		int last = dirtyMaterials.size - 1;
		if (last < 0 || (object)dirtyMaterials.buffer[last] != (object)m)
			ListDirty(m);
	}

	void ListDirty(Material m)
	{
		if (m != null && !dirtyMaterials.Contains(m))
		{
			dirtyMaterials.Add(m);
			dirtyFlag = true;
		}
	}

	public bool ContainsTransform(Transform t)
	{
		return t == panelTransform || (t != null && nodeIndex.ContainsKey(t));
	}

	public UIPanelNode FindNode(Transform t)
	{
		UIPanelNode node;
		if (t != null && nodeIndex.TryGetValue(t, out node))
			return node;
		return null;
	}

	public int NodeCount() { return nodeTable.size; }

	UIPanelNode TrackTransform(Transform t)
	{
		UIPanelNode result = null;
		Transform own = panelTransform;
		while (t != null && t != own)
		{
			UIPanelNode existing = FindNode(t);
			if (existing != null)
			{
				if (result == null)
					result = existing;
				break;
			}
			UIPanelNode node = new UIPanelNode(t);
			if (result == null)
				result = node;
			nodeIndex.Add(t, node);
			nodeTable.Add(node);
			node.owner = this;
			node.inTable = true;
			++tableVersion;
			t = t.parent;
		}
		return result;
	}

	// Removes the chain up to the first ancestor that other children share, and never the
	// node of an ancestor that carries a widget of its own.
	void UntrackTransform(Transform t)
	{
		if (t == null)
			return;
		Transform own = panelTransform;
		bool first = true;
		while (true)
		{
			UIPanelNode node = FindNode(t);
			if (node == null || (!first && node.widget != null))
				return;
			RemoveNode(t, node);
			first = false;
			t = t.parent;
			if (t == null || t == own || t.childCount > 1)
				return;
		}
	}

	void RemoveNode(Transform key, UIPanelNode node)
	{
		nodeIndex.Remove(key);
		nodeTable.Remove(node);
		node.inTable = false;
		++tableVersion;
	}

	// FindNode(w's transform) != null, answered from the widget's own node when it can be.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	bool HasNodeFor(UIWidget w)
	{
		if ((object)w.nodeSeenBy == (object)this && w.nodeSeenVersion == tableVersion)
			return true;
		UIPanelNode node = w.panelNode;
		if (node != null && (object)node.owner == (object)this && node.inTable && (object)node.widget == (object)w)
			return true;
		return FindNode(w.GetOwnTransform()) != null;
	}

	// ---- Clipping and culling ----

	void RefreshClipMatrix()
	{
		float now = Time.realtimeSinceStartup;
		if (!(now == 0 || now != matrixStamp))
			return;
		matrixStamp = now;
		worldToPanel = panelTransform.worldToLocalMatrix;
		++matrixVersion;
		if (m_ClipMode == UIClipMode.Unclipped)
			return;
		Vector2 half = new Vector2(m_ClipRect.z, m_ClipRect.w);
		if (half.x == 0)
			half.x = renderCamera != null ? renderCamera.pixelWidth : Screen.width;
		if (half.y == 0)
			half.y = renderCamera != null ? renderCamera.pixelHeight : Screen.height;
		half = half * 0.5f;
		clipMin = new Vector2(m_ClipRect.x - half.x, m_ClipRect.y - half.y);
		clipMax = new Vector2(m_ClipRect.x + half.x, m_ClipRect.y + half.y);
	}

	public bool IsPointVisible(Vector3 worldPoint)
	{
		if (m_Opacity < 0.001f)
			return false;
		if (m_ClipMode == UIClipMode.Unclipped)
			return true;
		RefreshClipMatrix();
		Vector3 q = worldToPanel.TransformPointAffine(worldPoint);
		return !(q.x < clipMin.x || q.y < clipMin.y || q.x > clipMax.x || q.y > clipMax.y);
	}

	// Any overlap with the clip rectangle counts as visible.
	bool CornersOverlapClip(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
	{
		RefreshClipMatrix();
		a = worldToPanel.TransformPointAffine(a);
		b = worldToPanel.TransformPointAffine(b);
		c = worldToPanel.TransformPointAffine(c);
		d = worldToPanel.TransformPointAffine(d);
		scratchFloats[0] = a.x; scratchFloats[1] = b.x; scratchFloats[2] = c.x; scratchFloats[3] = d.x;
		float minX = Mathf.Min(scratchFloats), maxX = Mathf.Max(scratchFloats);
		scratchFloats[0] = a.y; scratchFloats[1] = b.y; scratchFloats[2] = c.y; scratchFloats[3] = d.y;
		float minY = Mathf.Min(scratchFloats), maxY = Mathf.Max(scratchFloats);
		return !(maxX < clipMin.x || maxY < clipMin.y || minX > clipMax.x || minY > clipMax.y);
	}

	public bool IsWidgetVisible(UIWidget w)
	{
		if (m_Opacity < 0.001f)
			return false;
		if (!w.enabled || !UIKitTools.IsActiveTree(w.gameObject) || w.GetColor().a < 0.001f)
			return false;
		if (m_ClipMode == UIClipMode.Unclipped)
			return true;
		Vector2 size = w.GetSizeScale();
		Vector2 shift = w.GetPivotShift();
		Vector2 a = new Vector2(shift.x * size.x, shift.y * size.y);
		Vector2 b = a;
		a.x += size.x;
		a.y -= size.y;
		Transform t = w.GetOwnTransform();
		return CornersOverlapClip(t.TransformPoint(new Vector3(a.x, a.y, 0)), t.TransformPoint(new Vector3(a.x, b.y, 0)),
			t.TransformPoint(new Vector3(b.x, a.y, 0)), t.TransformPoint(new Vector3(b.x, b.y, 0)));
	}

	// A node that did not move itself takes the state of its nearest ancestor whose state is known.
	int InheritedChangeState(UIPanelNode node)
	{
		int flag = node.changeState;
		if (flag != -1)
			return flag;
		for (UIPanelNode current = node; ; )
		{
			Transform parent = ParentOf(current);
			// The panel's own transform is never in the table.
			UIPanelNode above = (object)parent == (object)cachedPanelTransform ? null : FindNode(parent);
			if (above == null)
			{
				flag = 0;
				break;
			}
			flag = above.changeState;
			if (flag != -1)
				break;
			nodeScratch.Add(above);
			current = above;
		}
		node.changeState = flag;
		for (int i = 0; i < nodeScratch.size; ++i)
			nodeScratch[i].changeState = flag;
		nodeScratch.Clear();
		return flag;
	}

	// node.widget != null: asked of the widget itself, since a fill may destroy a widget after the
	// scan read it alive.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	static bool HasLiveWidget(UIWidget w)
	{
		return w != null;
	}

	// The parent as this frame's scan read it, else asked of the transform.
	Transform ParentOf(UIPanelNode node)
	{
		int k = node.scanIndex;
		if (k >= 0 && k < scanCount && (object)scanTransforms[k] == (object)node.watchedTransform)
			return scanParents[k];
		return node.watchedTransform.parent;
	}

	void ScanTransforms()
	{
		int n = nodeTable.size;
		if (scanTransforms.Length < n)
		{
			int capacity = System.Math.Max(n, scanTransforms.Length * 2);
			scanTransforms = new Transform[capacity];
			scanWidgets = new Behaviour[capacity];
			scanPositions = new Vector3[capacity];
			scanRotations = new Quaternion[capacity];
			scanScales = new Vector3[capacity];
			scanParents = new Transform[capacity];
			scanActive = new byte[capacity];
			scanEnabled = new byte[capacity];
			scannedVersion = -1;
		}
		scanSlotsKept = scannedVersion == tableVersion;
		if (!scanSlotsKept)
		{
			UIPanelNode[] nodes = nodeTable.buffer;
			for (int i = 0; i < n; ++i)
			{
				UIPanelNode node = nodes[i];
				node.scanIndex = i;
				scanTransforms[i] = node.watchedTransform;
				scanWidgets[i] = node.widget;
			}
			// Slots past the table would keep objects that left it alive.
			int stale = System.Math.Min(filledSlots, scanTransforms.Length) - n;
			if (stale > 0)
			{
				System.Array.Clear(scanTransforms, n, stale);
				System.Array.Clear(scanWidgets, n, stale);
				System.Array.Clear(scanParents, n, stale);
			}
			filledSlots = n;
			scannedVersion = tableVersion;
		}
		Transform.ReadLocalStates(scanTransforms, n, scanPositions, scanRotations, scanScales, scanParents, scanActive);
		Behaviour.ReadEnabledStates(scanWidgets, n, scanEnabled);
		scanCount = n;
	}

	// UIPanelNode.DetectChange on the scan's readings: active state 0 is a transform that is gone,
	// enabled state 0 a widget that is missing or gone. Readings that are byte for byte those the
	// node last compared equal to its record compare equal again, so they are not compared.
	[System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.AggressiveInlining)]
	bool ScannedNodeChanged(UIPanelNode node, int i)
	{
		int state = scanActive[i];
		if (state == 0)
			return node.DetectChange();
		int enabled = scanEnabled[i];
		bool visible = (state & 3) == 2 && (enabled == 0 || (enabled == 2 && node.widget.IsVisibleIn(this)));
		if (visible && node.lastVisible && node.quietReading && scanSlotsKept && (state & 4) != 0)
			return false;
		bool changed = node.DetectChange(visible, ref scanPositions[i], ref scanRotations[i], ref scanScales[i]);
		node.quietReading = !changed && visible;
		return changed;
	}

	void DetectChanges()
	{
		dirtyFlag = false;
		bool moved = false;
		bool cullNow = cullResumeTime < Time.realtimeSinceStartup;
		scanCount = 0;
		if (!(staticWidgets && !widgetsJoined && cullNow == cullingWasActive))
		{
			ScanTransforms();
			for (int i = 0; i < nodeTable.size; ++i)
			{
				UIPanelNode node = nodeTable[i];
				// Nodes that joined during the loop were not scanned.
				bool scanned = i < scanCount && (object)scanTransforms[i] == (object)node.watchedTransform &&
					(object)scanWidgets[i] == (object)node.widget;
				if ((!scanned || scanActive[i] == 0) && node.watchedTransform == null)
					lostNodes.Add(node.watchedTransform);
				else if (scanned ? ScannedNodeChanged(node, i) : node.DetectChange())
				{
					node.changeState = 1;
					moved = true;
				}
				else
					node.changeState = -1;
			}
			foreach (Transform lost in lostNodes)
			{
				UIPanelNode node;
				if (nodeIndex.TryGetValue(lost, out node))
					RemoveNode(lost, node);
			}
			lostNodes.Clear();
		}
		if (!cullingWasActive && cullNow)
			forceFullCull = true;
		if (forceFullCull || moved || rebuildRequested)
		{
			for (int i = 0; i < nodeTable.size; ++i)
			{
				UIPanelNode node = nodeTable[i];
				UIWidget w = node.widget;
				if (!HasLiveWidget(w))
					continue;
				int vis = 1;
				if (cullNow || moved)
				{
					if (node.changeState == -1)
						InheritedChangeState(node);
					if (cullNow)
						vis = forceFullCull || node.changeState == 1 ? (IsWidgetVisible(w) ? 1 : 0) : w.GetVisibility();
				}
				// The node's visibility lives in its widget.
				int current = w.GetVisibility();
				if (current != vis)
					node.changeState = 1;
				if (node.changeState == 1 && (vis == 1 || current != 0))
				{
					w.SetVisibility(vis);
					AddDirty(w.GetMaterial());
				}
			}
		}
		cullingWasActive = cullNow;
		forceFullCull = false;
		widgetsJoined = false;
	}

	void RefreshWidgetGeometry()
	{
		// Each widget bakes with the matrix as it was when its refresh began: a fill that moves the
		// panel and has the matrix refreshed changes it for the widgets after it only.
		callMatrix = worldToPanel;
		int matrixSeen = matrixVersion;
		for (int i = 0; i < nodeTable.size; ++i)
		{
			UIPanelNode node = nodeTable[i];
			UIWidget w = node.widget;
			if (HasLiveWidget(w) && w.GetVisibility() == 1)
			{
				int version = tableVersion;
				bool rebuilt = w.RefreshGeometry(ref callMatrix, node.changeState == 1, emitNormals);
				if (matrixSeen != matrixVersion)
				{
					callMatrix = worldToPanel;
					matrixSeen = matrixVersion;
				}
				if (rebuilt)
				{
					// A rebuilt widget is filled next: its node is in the table with it on it, as
					// when its refresh began, unless the table changed since. Stored only when
					// they change: a store of a reference pays the collector's write barrier.
					if (version == tableVersion)
					{
						if ((object)w.nodeSeenBy != (object)this)
							w.nodeSeenBy = this;
						if (w.nodeSeenVersion != version)
							w.nodeSeenVersion = version;
					}
					AddDirty(w.GetMaterial());
				}
			}
			node.changeState = 0;
		}
	}

	// ---- Batches ----

	void FillBatch(Material m)
	{
		for (int i = widgetList.size - 1; i >= 0; --i)
			if (widgetList[i] == null)
				widgetList.RemoveAt(i);
		UIKitList<Vector3> normals = emitNormals ? normalBuffer : null;
		UIKitList<Vector4> tangents = emitNormals ? tangentBuffer : null;
		lastFill.Begin(m, vertexBuffer, uvBuffer, colorBuffer, normals, tangents);
		for (int i = 0; i < widgetList.size; ++i)
		{
			UIWidget w = widgetList[i];
			if (w.GetVisibility() != 1)
				continue;
			// The same reference is the same material; only others need the engine's comparison.
			Material own = w.GetMaterial();
			if (((object)own != (object)m && own != m) || !HasNodeFor(w))
				continue;
			lastFill.Append(w);
		}
		lastFill.Settle();
		if (vertexBuffer.size > 0)
		{
			UIDrawBatch batch = BatchForMaterial(m, true);
			batch.SetDepthFirst(useDepthPass);
			if (emitNormals)
				batch.Set(vertexBuffer, normalBuffer, tangentBuffer, uvBuffer, colorBuffer);
			else
				batch.Set(vertexBuffer, null, null, uvBuffer, colorBuffer);
		}
		else
		{
			UIDrawBatch batch = BatchForMaterial(m, false);
			if (batch != null)
			{
				batchList.Remove(batch);
				UIKitTools.DestroyObject(batch.gameObject);
			}
		}
		lastFill.End(vertexBuffer, uvBuffer, colorBuffer, normals, tangents);
		vertexBuffer.Clear();
		normalBuffer.Clear();
		tangentBuffer.Clear();
		uvBuffer.Clear();
		colorBuffer.Clear();
	}

	public UIDrawBatch BatchForMaterial(Material m, bool create)
	{
		UIKitList<UIDrawBatch> live = batches;
		for (int i = 0; i < live.size; ++i)
			if (live[i].GetMaterial() == m)
				return live[i];
		if (!create)
			return null;
		GameObject go = new GameObject(batchNamePrefix + (m != null ? m.name : "") + batchNameSuffix);
		Object.DontDestroyOnLoad(go);
		go.layer = gameObject.layer;
		UIDrawBatch batch = go.AddComponent<UIDrawBatch>();
		batch.SetMaterial(m);
		batchList.Add(batch);
		return batch;
	}

	void PushBatchState()
	{
		Vector4 r = new Vector4(0, 0, 0, 0);
		if (m_ClipMode != UIClipMode.Unclipped)
			r = new Vector4(m_ClipRect.x, m_ClipRect.y, m_ClipRect.z * 0.5f, m_ClipRect.w * 0.5f);
		if (r.z == 0)
			r.z = Screen.width * 0.5f;
		if (r.w == 0)
			r.w = Screen.height * 0.5f;
		int platform = (int)Application.platform;
		if (platform == 2 || platform == 5 || platform == 7)
		{
			r.x -= 0.5f;
			r.y += 0.5f;
		}
		Transform own = panelTransform;
		for (int i = 0; i < batchList.size; ++i)
		{
			UIDrawBatch batch = batchList[i];
			if (batch == null)
				continue;
			batch.SetClipping((int)m_ClipMode);
			batch.clipRect = r;
			batch.clipFeather = m_ClipFeather;
			batch.SetDepthFirst(useDepthPass);
			Transform bt = batch.GetOwnTransform();
			bt.position = own.position;
			bt.rotation = own.rotation;
			bt.localScale = own.lossyScale;
		}
	}

	// ---- Script messages ----

	// The camera of the layer's dispatcher draws the panel; without one, any camera that sees the layer.
	static Camera CameraForLayer(int layer)
	{
		UICamera dispatcher = UICamera.DispatcherForLayer(layer);
		return dispatcher != null ? dispatcher.dispatchCamera : UIKitTools.FirstCameraSeeingLayer(layer);
	}

	public void Start()
	{
		layerCache = gameObject.layer;
		renderCamera = CameraForLayer(layerCache);
	}

	public void OnEnable()
	{
		for (int i = 0; i < widgetList.size; ++i)
			RegisterWidget(widgetList[i]);
		rebuildRequested = true;
	}

	public void OnDisable()
	{
		for (int i = batchList.size - 1; i >= 0; --i)
			if (batchList[i] != null)
				UIKitTools.DestroyObject(batchList[i].gameObject);
		batchList.Clear();
		dirtyMaterials.Clear();
		for (int i = 0; i < nodeTable.size; ++i)
			nodeTable[i].inTable = false;
		nodeIndex.Clear();
		nodeTable.Clear();
		++tableVersion;
	}

	public void LateUpdate()
	{
		RefreshClipMatrix();
		DetectChanges();
		int layer = gameObject.layer;
		if (layer != layerCache)
		{
			layerCache = layer;
			renderCamera = CameraForLayer(layer);
			PropagateLayer(panelTransform, layer);
			UIKitList<UIDrawBatch> live = batches;
			for (int i = 0; i < live.size; ++i)
				live[i].gameObject.layer = layer;
		}
		RefreshWidgetGeometry();
		if (sortPending)
		{
			sortPending = false;
			widgetList.Sort(UIWidget.CompareDepth);
		}
		for (int i = 0; i < dirtyMaterials.size; ++i)
			FillBatch(dirtyMaterials[i]);
		PushBatchState();
		dirtyMaterials.Clear();
		rebuildRequested = false;
	}

	public void RebuildNow()
	{
		foreach (UIWidget w in GetComponentsInChildren<UIWidget>())
			w.Revalidate();
		LateUpdate();
	}

	// Revalidates every widget below the object and rebuilds the panels that hold them.
	public static void RebuildHierarchy(GameObject go)
	{
		UIKitList<UIRenderPanel> touched = new UIKitList<UIRenderPanel>();
		foreach (UIWidget w in go.GetComponentsInChildren<UIWidget>())
		{
			w.Revalidate();
			UIRenderPanel p = w.GetPanel();
			if (p != null && !touched.Contains(p))
				touched.Add(p);
		}
		for (int i = 0; i < touched.size; ++i)
			touched[i].LateUpdate();
	}

	// ---- Hierarchy ----

	public static void PropagateLayer(Transform t, int layer)
	{
		for (int i = 0; i < t.childCount; ++i)
		{
			Transform child = t.GetChild(i);
			if (child.GetComponent<UIRenderPanel>() != null)
				continue;
			child.gameObject.layer = layer;
			PropagateLayer(child, layer);
		}
	}

	public static UIRenderPanel FindForTransform(Transform t) { return FindForTransform(t, true); }

	// The panel on the transform or its nearest ancestor; without one, a new panel on the
	// root when the root is not the transform itself.
	public static UIRenderPanel FindForTransform(Transform t, bool create)
	{
		Transform origin = t;
		Transform root = null;
		for (; t != null; t = t.parent)
		{
			UIRenderPanel found = t.GetComponent<UIRenderPanel>();
			if (found != null)
				return found;
			root = t;
		}
		if (!create || root == null || root == origin)
			return null;
		UIRenderPanel created = root.gameObject.AddComponent<UIRenderPanel>();
		PropagateLayer(created.panelTransform, root.gameObject.layer);
		return created;
	}

	// ---- Keeping content inside the clip area ----

	public Vector3 ConstrainOffset(Vector2 min, Vector2 max)
	{
		Vector2 half = new Vector2(m_ClipRect.z * 0.5f, m_ClipRect.w * 0.5f);
		Vector2 areaMin = new Vector2(m_ClipRect.x - half.x, m_ClipRect.y - half.y);
		Vector2 areaMax = new Vector2(m_ClipRect.x + half.x, m_ClipRect.y + half.y);
		if (m_ClipMode == UIClipMode.ClipFeathered)
		{
			areaMin += m_ClipFeather;
			areaMax -= m_ClipFeather;
		}
		Vector2 offset = UIKitTools.ConstrainOffset(min, max, areaMin, areaMax);
		return new Vector3(offset.x, offset.y, 0);
	}

	public bool PullIntoClipArea(Transform target, ref Bounds bounds, bool immediate)
	{
		Vector3 offset = ConstrainOffset(new Vector2(bounds.min.x, bounds.min.y), new Vector2(bounds.max.x, bounds.max.y));
		if (offset.magnitude == 0)
			return false;
		if (immediate)
		{
			target.localPosition += offset;
			bounds.center += offset;
			SpringPosition spring = target.GetComponent<SpringPosition>();
			if (spring != null)
				spring.enabled = false;
		}
		else
		{
			SpringPosition spring = SpringPosition.Begin(target.gameObject, target.localPosition + offset, 13);
			spring.useRealTime = true;
			spring.inWorldSpace = false;
		}
		return true;
	}

	public bool PullIntoClipArea(Transform target, bool immediate)
	{
		Bounds bounds = UIKitTools.LocalWidgetBounds(panelTransform, target);
		return PullIntoClipArea(target, ref bounds, immediate);
	}
}
