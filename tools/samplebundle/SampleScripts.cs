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
// starts (the bundle's writer does not write script fields).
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
