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
