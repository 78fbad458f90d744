using OrvexEngine;

// The sample level's script: it notes every message it receives, so that a
// host can read what ran and in which order.
public class SampleScript : MonoBehaviour
{
    public static string Trace = "";

    void Awake() { Trace += "Awake;"; }
    void Start() { Trace += "Start;"; }
    void Update() { Trace += "Update;"; }
    void OnLevelWasLoaded(int level) { Trace += "OnLevelWasLoaded:" + level + ";"; }
    void OnApplicationPause(bool paused) { Trace += "OnApplicationPause:" + paused + ";"; }
    void OnApplicationQuit() { Trace += "OnApplicationQuit;"; }
    void OnNativeMessage(string text) { Trace += "OnNativeMessage:" + text + ";"; }
}

// Turns its object about the vertical axis, 60 degrees a second.
public class SampleTurner : MonoBehaviour
{
    void Update() { transform.Rotate(0, 60 * Time.deltaTime, 0); }
}

// The walking character on a movie stage: 12 movie frames a second, a stage pixel
// 0.05 world units. The stage behaviour is added here, with its settings, before it
// starts (the bundle stores this script alone, not the behaviours it adds).
public class SampleWalkerStage : MonoBehaviour
{
    void Awake()
    {
        tessmar.SwfMovieBehaviour stage = gameObject.AddComponent<tessmar.SwfMovieBehaviour>();
        stage.movieName = "walker";
        stage.symbolName = "walker";
        stage.frameRate = 12;
        stage.stageScale = new Vector2(0.05f, 0.05f);
    }
}

// The same character standing, shown by the stand-alone behaviour at 20 frames a
// second: only its legs move.
public class SampleStandingWalker : MonoBehaviour
{
    void Awake()
    {
        tessmar.SwfLiveClipBehaviour clip = gameObject.AddComponent<tessmar.SwfLiveClipBehaviour>();
        clip.movieName = "walker";
        clip.symbolName = "walker";
        clip.startLabel = "stand";
        clip.frameRate = 20;
        clip.stageScale = new Vector2(0.05f, 0.05f);
    }
}

// The screen-space movie layer on the "Stage Camera" object: the sample button and text
// field on a stage camera, in screen pixels from the top left. The button's pointer
// events are logged in order as they reach it.
public class SampleStageLayer : MonoBehaviour
{
    static tessmar.SwfStageCamera layer;
    static bool placed;

    void Awake()
    {
        layer = gameObject.AddComponent<tessmar.SwfStageCamera>();
        placed = false;
        // The button's frame actions play its click through the movie player's sound manager.
        tessmar.SwfSoundManager.CreateInstance();
    }

    void Update()
    {
        if (placed || layer.stage == null)
            return;
        placed = true;
        tessmar.swf.SwfRootClip button = new tessmar.swf.SwfRootClip("button|button");
        button.name = "button";
        button.x = 40;
        button.y = 600;
        button.scaleX = 4;
        button.scaleY = 4;
        foreach (string type in new string[] { "pointerOver", "pointerDown", "pointerMove", "pointerUp", "pointerClick", "pointerOut" })
            button.AddListener(type, Heard);
        layer.stage.AttachChild(button);
        tessmar.swf.SwfRootClip field = new tessmar.swf.SwfRootClip("textfield|field");
        field.x = 30;
        field.y = 520;
        field.scaleX = 2;
        field.scaleY = 2;
        layer.stage.AttachChild(field);
    }

    static void Heard(tessmar.events.CEvent e)
    {
        tessmar.display.DisplayObject origin = e.originObject as tessmar.display.DisplayObject;
        Debug.Log("Sample button heard " + e.type + " from " + (origin != null ? origin.name : "?"));
    }
}
