using OrvexEngine;

namespace UiKitFixtures
{
	// One panel of 1,000 solid quads, and the plain loop it is measured against: the same
	// position, texture-coordinate, colour and index arrays filled and set on one mesh.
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
			Color32 c = (plainStep & 1) == 0 ? new Color32(255, 255, 255, 255) : new Color32(255, 0, 0, 255);
			for (int i = 0; i < widgetCount; ++i)
			{
				float x = (i % 40) * 12 - 240, y = (i / 40) * 12 - 150;
				int v = i * 4;
				plainVertices[v] = new Vector3(x + 5, y + 5, 0);
				plainVertices[v + 1] = new Vector3(x + 5, y - 5, 0);
				plainVertices[v + 2] = new Vector3(x - 5, y - 5, 0);
				plainVertices[v + 3] = new Vector3(x - 5, y + 5, 0);
				plainUvs[v] = new Vector2(1, 1);
				plainUvs[v + 1] = new Vector2(1, 0);
				plainUvs[v + 2] = new Vector2(0, 0);
				plainUvs[v + 3] = new Vector2(0, 1);
				for (int k = 0; k < 4; ++k)
					plainColours[v + k] = c;
				int t = i * 6;
				plainIndices[t] = v;
				plainIndices[t + 1] = v + 1;
				plainIndices[t + 2] = v + 2;
				plainIndices[t + 3] = v + 2;
				plainIndices[t + 4] = v + 3;
				plainIndices[t + 5] = v;
			}
			plainMesh.vertices = plainVertices;
			plainMesh.uv = plainUvs;
			plainMesh.colors32 = plainColours;
			plainMesh.triangles = plainIndices;
			plainMesh.RecalculateBounds();
		}
	}
}
