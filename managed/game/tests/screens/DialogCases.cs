using OrvexEngine;
using RoomFixtures;

namespace ScreenFixtures
{
	// The modal dialog: one copy for the whole run, its layouts, and its buttons pressed with
	// fingers through the kit's dispatcher.
	public static class DialogCases
	{
		static void Ready()
		{
			Sounds.Ensure();
			Dialog.Build();
			Screens.Frames(1);
			Sounds.Take();
			Screens.TutorialActions();
		}

		public static string LaterCopiesGoAndTheSurvivorIsReset()
		{
			Failures f = new Failures();
			Ready();
			GameObject target = new GameObject("target");
			DialogBox.SetTarget(target);
			DialogBox.SetMessageA("Confirmed");
			DialogBox.SetMessageB("Declined");
			DialogBox.Open();
			GameObject copy = new GameObject("second dialog");
			copy.AddComponent<DialogBox>();
			Screens.Frames(1);
			f.Check(copy == null, "a later copy destroys itself");
			f.Check(DialogBox.Instance != null && DialogBox.Instance.gameObject == Dialog.Build(), "the first copy stays");
			f.Check(DialogBox.Target == null && DialogBox.MessageA == "" && DialogBox.MessageB == "", "target and messages reset");
			f.Check(!DialogBox.IsOpen(), "closed by the reset");
			Object.DestroyImmediate(target);
			return f.ToString();
		}

		// Opening shows the message and hides the information; the layouts and icons switch
		// their groups; the image takes its sprite's size.
		public static string LayoutsAndInformation()
		{
			Failures f = new Failures();
			Ready();
			DialogBox.Open();
			DialogBox.ShowInfo(true);
			DialogBox.Close();
			f.Check(!Screens.Shown(DialogBox.Panel) && !Screens.Shown(DialogBox.OneButtonGroup), "closing hides the panel and its children");
			DialogBox.Open();
			f.Check(DialogBox.IsOpen() && Screens.Shown(DialogBox.Frame) && Screens.Shown(DialogBox.MessageArea), "opened with its children");
			f.Check(!Screens.Shown(DialogBox.InfoArea) && DialogBox.MessageLabel.enabled, "opening hides the information, shows the message");
			DialogBox.ShowInfo(true);
			f.Check(Screens.Shown(DialogBox.InfoArea) && !DialogBox.MessageLabel.enabled, "information replaces the message");
			DialogBox.LayoutOneButton();
			f.Check(Screens.Shown(DialogBox.OneButtonGroup) && !Screens.Shown(DialogBox.TwoButtonGroupA) && !Screens.Shown(DialogBox.TwoButtonGroupB), "one button");
			DialogBox.LayoutTwoButtons();
			f.Check(!Screens.Shown(DialogBox.OneButtonGroup) && Screens.Shown(DialogBox.TwoButtonGroupA) && Screens.Shown(DialogBox.TwoButtonGroupB), "two buttons");
			DialogBox.ShowSpecialIcon();
			f.Check(DialogBox.SpecialIcon.gameObject.active && !DialogBox.PriceIcon.gameObject.active, "special icon");
			DialogBox.ShowPriceIcon();
			f.Check(!DialogBox.SpecialIcon.gameObject.active && DialogBox.PriceIcon.gameObject.active, "price icon");
			DialogBox.SetMessage("hello");
			DialogBox.SetInfoName("name");
			DialogBox.SetInfoDuration("15 min");
			DialogBox.SetInfoPrice("30 G");
			f.Equal("hello|name|15 min|30 G", DialogBox.MessageLabel.GetText() + "|" + DialogBox.InfoLabel1.GetText() + "|"
				+ DialogBox.InfoLabel2.GetText() + "|" + DialogBox.InfoLabel3.GetText(), "texts");
			DialogBox.SetImage(GameNames.SpecialFoodImageName);
			f.Equal(GameNames.SpecialFoodImageName, DialogBox.Image.GetSpriteName(), "image sprite");
			f.Equal(new Vector3(100, 80, 1), DialogBox.Image.transform.localScale, "image sized to its sprite");
			DialogBox.Close();
			return f.ToString();
		}

		// Each button by finger with a live, destroyed or missing target and with or without a
		// message name: the sound, the message delivered, whether the dialog stays open, and the
		// tutorial action of the first button.
		public static string ButtonsByTouch()
		{
			Failures f = new Failures();
			Ready();
			object[][] rows = {
				// button, target (live, destroyed, none), message, sound, heard, open after, tutorial action
				new object[] { "A", "live", "Confirmed", "[9]", "Confirmed", true, "6" },
				new object[] { "A", "live", "", "[9]", "", true, "6" },
				new object[] { "A", "destroyed", "Confirmed", "[9]", "", true, "6" },
				new object[] { "A", "none", "Confirmed", "[9]", "", true, "6" },
				new object[] { "B", "live", "Declined", "[9]", "Declined", false, "" },
				new object[] { "B", "live", "", "[9]", "", false, "" },
				new object[] { "B", "destroyed", "Declined", "[9]", "", false, "" },
				new object[] { "close", "live", "Confirmed", "[10]", "", false, "" },
			};
			foreach (object[] row in rows)
			{
				string button = (string)row[0], kind = (string)row[1], message = (string)row[2];
				string what = button + " with a " + kind + " target and message '" + message + "'";
				GameObject target = new GameObject("dialog target");
				MessageProbe probe = target.AddComponent<MessageProbe>();
				DialogBox.Reset();
				if (kind != "none")
					DialogBox.SetTarget(target);
				DialogBox.SetMessageA(button == "A" ? message : "Confirmed");
				DialogBox.SetMessageB(button == "B" ? message : "Declined");
				if (button == "close")
					DialogBox.SetMessageA(message);
				DialogBox.Open();
				if (button == "close")
					DialogBox.LayoutOneButton();
				else
					DialogBox.LayoutTwoButtons();
				string heard = "";
				if (kind == "destroyed")
					Object.DestroyImmediate(target);
				Screens.Tap(button == "A" ? Screens.ButtonA : button == "B" ? Screens.ButtonB : Screens.OneButton);
				if (kind != "destroyed")
				{
					heard = string.Join(",", probe.Heard.ToArray());
					Object.DestroyImmediate(target);
				}
				f.Equal((string)row[3], Sounds.TakeText(), what + ": sound");
				f.Equal((string)row[4], heard, what + ": heard");
				f.Equal((bool)row[5], DialogBox.IsOpen(), what + ": open after");
				f.Equal((string)row[6], Screens.TutorialActionsText(), what + ": tutorial action");
			}
			DialogBox.Reset();
			return f.ToString();
		}
	}
}
