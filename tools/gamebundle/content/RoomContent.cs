using OrvexEngine;
using GamePlaceholders;
using SwfMovieBehaviour = tessmar.SwfMovieBehaviour;

// The room scene's objects, as the flow controller, the characters and the visitors find
// them by name: the characters, their effects and the visitor in the world (a unit is 100
// screen pixels), the doors with their pictures and the room's decorations on the widget
// root (a unit a pixel), the table with the food, the food gauge and the pulsing labels.
public static class RoomContent
{
	public const float DoorWidth = 320.0f;
	public const float ScreenHeight = 960.0f;
	// The sprite of every room's frame atlas.
	public const string FrameSprite = "frame";
	// The sprite of every room's menu atlas.
	public const string MenuBandSprite = "menu";
	// A movie's stage pixel on the widget root: the movies' own scale is a hundredth.
	const float WidgetMovieScale = 100.0f;

	static GameObject Movie(string name, Transform parent)
	{
		GameObject go = GameContent.Node(name, parent);
		go.AddComponent<MeshFilter>();
		go.AddComponent<MeshRenderer>();
		go.AddComponent<SwfMovieBehaviour>();
		return go;
	}

	static void Box(GameObject go, Vector3 size)
	{
		go.AddComponent<BoxCollider>().size = size;
	}

	public static GameObject[] Build()
	{
		GameObject widgetRoot = GameContent.BuildWidgetRoot();
		int room = (int)GameDataManager.GetCurrentRoom();
		if (room < 1 || room > 9)
			room = 1;
		GameObject world = BuildWorld();
		BuildDoors(widgetRoot);
		GameObject table = BuildTable(room);
		BuildMenu(world, widgetRoot);
		GameObject target = BuildGaugeAndLabels(widgetRoot);
		GameObject flow = GameContent.Node(GameNames.FlowControllerObject, null);
		flow.AddComponent<GameFlowController>();
		return new GameObject[] { widgetRoot, world, table, target, flow };
	}

	static readonly Color Dark = new Color(0.1f, 0.1f, 0.1f, 1);

	public static Vector2 FoodButtonPlace(int food)
	{
		return new Vector2(food % 2 == 1 ? -120 : 120, food <= 2 ? 280 : 60);
	}

	// The food menu in front of the room: the four foods with their prices and durations, the
	// close button, and the door button below the panel. The flow controller finds it under the
	// room's root, so it is a widget root of its own there.
	static void BuildMenu(GameObject roomRoot, GameObject widgetRoot)
	{
		GameObject menu = GameContent.NewKitRoot(GameNames.RoomMenu);
		menu.transform.parent = roomRoot.transform;
		menu.transform.localPosition = new Vector3(0, 0, -0.05f);
		GameObject panel = GameContent.Node(GameNames.MenuPanel, menu.transform);
		panel.transform.localPosition = Vector3.zero;
		GameObject content = GameContent.Node(GameNames.MenuContent, panel.transform);
		content.transform.localPosition = Vector3.zero;
		// The back on a panel of its own behind the rest, so that the band over it, drawn from
		// another atlas, comes after it.
		GameObject back = GameContent.Node("MenuBackPanel", content.transform);
		back.transform.localPosition = new Vector3(0, 0, 1);
		back.AddComponent<UIRenderPanel>();
		GameContent.Sprite(back, "MenuBack", "panel", 0, 170, 560, 460);
		for (int f = 1; f <= 4; ++f)
		{
			Vector2 at = FoodButtonPlace(f);
			GameObject button = GameContent.Button(f == 2 ? GameNames.FoodButton2 : "FoodButton" + f, content.transform,
				at.x, at.y, 200, 120, menu, "OnFoodButton" + f, "button");
			GameContent.Label(button, "Number", "FOOD " + f, 0, 30, 22, Dark);
			GameContent.Label(content, GameNames.MenuPriceLabels[f], "", at.x, at.y - 10, 20, Dark);
			GameContent.Label(content, GameNames.MenuDurationLabels[f], "", at.x, at.y - 40, 20, Dark);
		}
		// The room's band at the top, from the atlas that the menu points at the room's own.
		GameContent.SpriteOn(GameContent.Node(GameNames.MenuSprite, content.transform), AtlasContent.Reference("MenuAtlas", menu),
			MenuBandSprite, false, -40, 360, 440, 36);
		GameObject close = GameContent.Button("MenuClose", content.transform, 250, 370, 48, 48, menu, "OnCloseButton", "button");
		GameContent.Label(close, "Label", "X", 0, 0, 28, Dark);
		GameObject door = GameContent.Button("DoorButton", menu.transform, 250, -380, 96, 64, menu, "OnDoorButton", "button");
		GameContent.Label(door, "Label", "PEEK", 0, 0, 20, Dark);
		// Hidden from the start: arrivals wait while the panel is shown.
		panel.SetActiveRecursively(false);
		menu.AddComponent<MenuScreen>();
		// A touch of the table opens the menu.
		UIMessageTrigger table = GameObject.Find(GameNames.TableRoot).AddComponent<UIMessageTrigger>();
		table.target = menu;
		table.messageName = "OnFoodPlaceTapped";
		GameContent.UseRoot(widgetRoot);
	}

	// The character template (inactive), the characters' container, the effect and the visitor.
	static GameObject BuildWorld()
	{
		GameObject roomRoot = GameContent.Node(GameNames.RoomRoot, null);
		GameObject template = GameContent.Node(GameNames.CharacterTemplate, roomRoot.transform);
		GameObject body = Movie(GameNames.MainCharacterTag, template.transform);
		body.tag = GameNames.MainCharacterTag;
		Box(body, new Vector3(0.4f, 0.6f, 0.2f));
		body.AddComponent<KelmarBehaviour>().enabled = false;
		Movie(GameNames.EffectHolder, template.transform);
		template.SetActiveRecursively(false);
		GameContent.Node(GameNames.CharacterContainer, roomRoot.transform);
		Movie(GameNames.EffectObject, roomRoot.transform);
		GameObject visitor = Movie(GameNames.VisitorTag, roomRoot.transform);
		visitor.tag = GameNames.VisitorTag;
		Box(visitor, new Vector3(0.3f, 0.3f, 0.2f));
		visitor.AddComponent<ObasanBehaviour>().enabled = false;
		visitor.SetActiveRecursively(false);
		return roomRoot;
	}

	// Two door panels meeting in the middle, each with its picture and a handle that hides
	// while the doors are open, the room's frame, and the decorations. The pictures and the
	// frame draw from atlases of their own, which the flow controller points at the room's
	// stored atlases when it starts.
	static void BuildDoors(GameObject widgetRoot)
	{
		GameObject doors = GameContent.Node(GameNames.DoorRoot, widgetRoot.transform);
		UISpriteAtlas doorAtlas = AtlasContent.Reference("DoorAtlas", widgetRoot);
		UISpriteAtlas frameAtlas = AtlasContent.Reference("FrameAtlas", widgetRoot);
		foreach (string side in new string[] { GameNames.LeftDoor, GameNames.RightDoor })
		{
			bool left = side == GameNames.LeftDoor;
			float outward = left ? -1 : 1;
			GameObject door = GameContent.Node(side, doors.transform);
			// Each door shows only its own half of the screen: the flow controller keeps the clip's
			// centre on the screen's edge as the door moves, the clip twice a door wide.
			UIRenderPanel panel = door.AddComponent<UIRenderPanel>();
			panel.clipMode = (int)UIClipMode.ClipRect;
			panel.SetClipRange(new Vector4(outward * DoorWidth, 0, 2 * DoorWidth, ScreenHeight));
			Box(door, new Vector3(DoorWidth, ScreenHeight, 1));
			door.GetComponent<Collider>().enabled = false;
			GameObject picture = GameContent.Node(GameNames.DoorPicture, door.transform);
			GameContent.SpriteOn(picture, doorAtlas, "", true, outward * DoorWidth / 2, 0, DoorWidth, ScreenHeight);
			GameObject part = GameContent.Node(GameNames.DoorPart, door.transform);
			// In front of the door's picture: the camera draws the panel's batches, one a material,
			// from the farthest, and a nearer handle's batch comes after the picture's.
			Vector3 at = part.transform.localPosition;
			part.transform.localPosition = new Vector3(at.x, at.y, at.z - 1);
			// Over the door's picture, which took the root's next depth before it.
			GameContent.Sprite(part, "Handle", "button", outward * 24, 0, 16, 96).SetDepth(UIKitTools.NextDepth(GameContent.Root));
			if (left)
				GameContent.Node(GameNames.DoorSize, door.transform).transform.localScale = new Vector3(DoorWidth, 1, 1);
			// The grip over the door's picture drags its door sideways; the doors mirror each other.
			GameObject grip = GameContent.Node(left ? GameNames.LeftDoorGrip : GameNames.RightDoorGrip, door.transform);
			grip.transform.localPosition = new Vector3(0, 0, -1);
			BoxCollider box = grip.AddComponent<BoxCollider>();
			box.size = new Vector3(DoorWidth, ScreenHeight, 1);
			box.center = new Vector3(outward * DoorWidth / 2, 0, 0);
			UIObjectDragger dragger = grip.AddComponent<UIObjectDragger>();
			dragger.target = door.transform;
			dragger.scale = new Vector3(1, 0, 0);
			dragger.dragMode = UIObjectDragger.DragMode.None;
			grip.AddComponent<SlidingDoor>();
		}
		UISlicedSprite frame = (UISlicedSprite)GameContent.SpriteOn(GameContent.Node(GameNames.DoorFrame, doors.transform), frameAtlas,
			FrameSprite, true, 0, 0, 2 * DoorWidth, ScreenHeight);
		// Every room's frame is clear inside its border: a drawn centre would only blend a clear screen-sized quad.
		frame.SetDrawCentre(false);
		GameObject items = GameContent.Node(GameNames.RoomItemRoot, doors.transform);
		for (int k = 0; k < GameNames.RoomItems.Length; ++k)
		{
			GameObject holder = GameContent.Node(GameNames.RoomItems[k], items.transform);
			GameObject item = Movie("Item", holder.transform);
			item.transform.localScale = new Vector3(WidgetMovieScale, WidgetMovieScale, 1);
			item.AddComponent<RoomItemMarker>().inGrid = k < 2;
		}
	}

	// The table's box and children are in its own units, a hundredth of the room's.
	static GameObject BuildTable(int room)
	{
		GameObject table = GameContent.Node(GameNames.TableRoot, null);
		Box(table, new Vector3(120, 80, 1));
		table.transform.position = new Vector3(0, -0.5f, 0.5f);
		table.transform.localScale = new Vector3(0.01f, 0.01f, 1);
		GameContent.Node(GameNames.TableAnchor, table.transform).transform.localPosition = Vector3.zero;
		GameObject top = Movie("TableTop", table.transform);
		// Centred on the table's box: a new child keeps its world place when parented.
		top.transform.localPosition = Vector3.zero;
		top.transform.localScale = new Vector3(WidgetMovieScale, WidgetMovieScale, 1);
		top.GetComponent<SwfMovieBehaviour>().movieName = AssetNames.RoomPath(room);
		top.GetComponent<SwfMovieBehaviour>().symbolName = AssetNames.ConstantName2;
		GameObject food = Movie(GameNames.FoodDisplay, table.transform);
		food.transform.localPosition = new Vector3(0, 20, -0.1f);
		food.transform.localScale = new Vector3(WidgetMovieScale, WidgetMovieScale, 1);
		return table;
	}

	// The food gauge at the bottom, and the header's corner as where collected characters fly
	// (the header bar's money and score labels pulse on rewards).
	static GameObject BuildGaugeAndLabels(GameObject widgetRoot)
	{
		GameObject gauge = GameContent.Node(GameNames.FoodGauge, widgetRoot.transform);
		gauge.transform.localPosition = new Vector3(-200, -440, 0);
		GameContent.Sprite(gauge, "GaugeBack", "panel", 200, 0, 408, 28).SetColor(new Color(0.3f, 0.3f, 0.3f, 1));
		UISprite bar = GameContent.Sprite(gauge, "GaugeBar", "white", 0, 0, 400, 20);
		bar.SetPivot(UIWidgetPivot.Left);
		bar.SetColor(new Color(0.95f, 0.55f, 0.2f, 1));
		gauge.AddComponent<UIValueSlider>().foreground = bar.transform;

		GameObject target = GameContent.Node(GameNames.CollectTarget, null);
		target.transform.position = new Vector3(2.5f, 4.4f, 0);
		return target;
	}
}
