using OrvexEngine;

namespace TutorialFixtures
{
	// The guide's object as a scene carries it, with every part of the overlay its component
	// binds at wake; a guide built before is destroyed first.
	public static class GuideOverlay
	{
		static GameObject Node(string name, Transform parent)
		{
			GameObject go = new GameObject(name);
			go.transform.parent = parent;
			return go;
		}

		static void Box(GameObject go, float width, float height)
		{
			go.AddComponent<BoxCollider>().size = new Vector3(width, height, 1);
		}

		public static TutorialGuide Build()
		{
			Destroy();
			GameObject go = new GameObject("Tutorial");
			GameObject overlay = Node(GameNames.TutorialOverlay, go.transform);
			overlay.AddComponent<UIContainerAnchor>();
			GameObject panel = Node(GameNames.TutorialPanel, overlay.transform);
			GameObject guide = Node(GameNames.GuideMovie, panel.transform);
			Box(guide, 80, 80);
			guide.AddComponent<MeshFilter>();
			guide.AddComponent<MeshRenderer>();
			guide.AddComponent<tessmar.SwfMovieBehaviour>();
			guide.transform.localPosition = new Vector3(-250, 0, 0);
			GameObject pointers = Node(GameNames.PointerRoot, panel.transform);
			foreach (string holder in GameNames.PointerHolders)
				Node(GameNames.PointerSprite, Node(holder, pointers.transform).transform).AddComponent<UISprite>();
			GameObject blocker = Node(GameNames.TapBlocker, pointers.transform);
			Box(blocker, 640, 960);
			blocker.transform.localPosition = new Vector3(0, 0, 5);
			GameObject box = Node(GameNames.MessageBox, panel.transform);
			GameObject frame = Node(GameNames.MessageFrame, box.transform);
			Box(frame, 400, 120);
			Node(GameNames.MessageLabel, frame.transform).AddComponent<UITextWidget>();
			Node(GameNames.TapIndicator, frame.transform).AddComponent<UISprite>();
			return go.AddComponent<TutorialGuide>();
		}

		public static void Destroy()
		{
			if (TutorialGuide.Instance != null)
				Object.DestroyImmediate(TutorialGuide.Instance.gameObject);
		}
	}
}
