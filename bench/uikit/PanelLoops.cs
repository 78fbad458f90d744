using OrvexEngine;

namespace UiKitFixtures
{
	// One panel of 1,000 solid quads, and the plain loops it is measured against: the same
	// position, texture-coordinate, colour and index arrays filled and set on one mesh, and, for
	// a colour change of every widget, the same positions baked through each widget's matrix.
	public static class PanelLoops
	{
		const int widgetCount = 1000;

		static UIRenderPanel panel;
		static SolidQuad[] quads;
		static Mesh plainMesh;
		static Vector3[] plainVertices;
		static Vector2[] plainUvs;
		static Color32[] plainColours;
		static int[] plainIndices;
		// One counter each: the runs interleave, and a shared counter would give every other
		// run the same colour or direction, so "all changed" would change nothing.
		static int moveStep;
		static int colourStep;
		static int plainStep;
		static int rebuildStep;
		static Transform panelTransform;
		static Transform[] quadTransforms;
		static Mesh rebuildMesh;

		public static void Setup()
		{
			GameObject root = KitScene.Root("bench");
			panel = KitScene.Panel(root);
			quads = new SolidQuad[widgetCount];
			for (int i = 0; i < widgetCount; ++i)
				quads[i] = KitScene.Quad(root, "q" + i, (i % 40) * 12 - 240, (i / 40) * 12 - 150, 10, 10, Color.white);
			panel.LateUpdate();
			plainMesh = new Mesh();
			plainVertices = new Vector3[widgetCount * 4];
			plainUvs = new Vector2[widgetCount * 4];
			plainColours = new Color32[widgetCount * 4];
			plainIndices = new int[widgetCount * 6];
			panelTransform = root.transform;
			quadTransforms = new Transform[widgetCount];
			for (int i = 0; i < widgetCount; ++i)
				quadTransforms[i] = quads[i].transform;
			rebuildMesh = new Mesh();
			PlainLoop();
			Upload(rebuildMesh);
			rebuildMesh.triangles = plainIndices;
		}

		public static int VertexCount() { return panel.batches.size > 0 ? panel.batches[0].GetLastMesh().vertexCount : 0; }

		public static void Still() { panel.LateUpdate(); }

		public static void OneMoved()
		{
			++moveStep;
			quads[moveStep % widgetCount].transform.localPosition += new Vector3(((moveStep / widgetCount) & 1) == 0 ? 1 : -1, 0, 0);
			panel.LateUpdate();
		}

		public static void AllChanged()
		{
			++colourStep;
			Color c = (colourStep & 1) == 0 ? Color.white : Color.red;
			for (int i = 0; i < widgetCount; ++i)
				quads[i].SetColor(c);
			panel.LateUpdate();
		}

		public static void PlainLoop()
		{
			++plainStep;
			Color32 c = StepColour(plainStep);
			for (int i = 0; i < widgetCount; ++i)
			{
				float x = (i % 40) * 12 - 240, y = (i / 40) * 12 - 150;
				int v = i * 4;
				plainVertices[v] = new Vector3(x + 5, y + 5, 0);
				plainVertices[v + 1] = new Vector3(x + 5, y - 5, 0);
				plainVertices[v + 2] = new Vector3(x - 5, y - 5, 0);
				plainVertices[v + 3] = new Vector3(x - 5, y + 5, 0);
				int t = i * 6;
				plainIndices[t] = v;
				plainIndices[t + 1] = v + 1;
				plainIndices[t + 2] = v + 2;
				plainIndices[t + 3] = v + 2;
				plainIndices[t + 4] = v + 3;
				plainIndices[t + 5] = v;
			}
			WriteTexCoordsAndColours(c);
			Upload(plainMesh);
			plainMesh.triangles = plainIndices;
		}

		// What a colour change of every widget must give: each widget's centred unit quad baked
		// through its panel-space matrix (the panel's world-to-local matrix times the widget's
		// local-to-world one), its texture corners and the new colour, set on a mesh whose vertex
		// count, and so its triangles, stay those it was given once.
		public static void PlainRebuild()
		{
			++rebuildStep;
			Color32 c = StepColour(rebuildStep);
			Matrix4x4 toPanel = panelTransform.worldToLocalMatrix;
			for (int i = 0; i < widgetCount; ++i)
			{
				Matrix4x4 m = toPanel * quadTransforms[i].localToWorldMatrix;
				int v = i * 4;
				plainVertices[v] = Corner(ref m, 0.5f, 0.5f);
				plainVertices[v + 1] = Corner(ref m, 0.5f, -0.5f);
				plainVertices[v + 2] = Corner(ref m, -0.5f, -0.5f);
				plainVertices[v + 3] = Corner(ref m, -0.5f, 0.5f);
			}
			WriteTexCoordsAndColours(c);
			Upload(rebuildMesh);
		}

		static Vector3 Corner(ref Matrix4x4 m, float x, float y)
		{
			return new Vector3(m.m00 * x + m.m01 * y + m.m03, m.m10 * x + m.m11 * y + m.m13, m.m20 * x + m.m21 * y + m.m23);
		}

		static Color32 StepColour(int step)
		{
			return (step & 1) == 0 ? new Color32(255, 255, 255, 255) : new Color32(255, 0, 0, 255);
		}

		// One pass over every quad: a call per quad would slow the loops down.
		static void WriteTexCoordsAndColours(Color32 c)
		{
			for (int v = 0; v < widgetCount * 4; v += 4)
			{
				plainUvs[v] = new Vector2(1, 1);
				plainUvs[v + 1] = new Vector2(1, 0);
				plainUvs[v + 2] = new Vector2(0, 0);
				plainUvs[v + 3] = new Vector2(0, 1);
				plainColours[v] = c;
				plainColours[v + 1] = c;
				plainColours[v + 2] = c;
				plainColours[v + 3] = c;
			}
		}

		static void Upload(Mesh mesh)
		{
			mesh.vertices = plainVertices;
			mesh.uv = plainUvs;
			mesh.colors32 = plainColours;
			mesh.RecalculateBounds();
		}
	}
}
