using System.Collections;
using OrvexEngine;

namespace tessmar
{
    // The base of the library's stage behaviours: set-up, update and stop hooks, a tick
    // that can be made to wait, and a named state whose entry, exit and update messages
    // go by name to the game object's components.
    public class SwfBehaviourBase : MonoBehaviour
    {
        public string state;
        public string pendingState;
        public float stateEnterTime;
        public float lastTickTime;
        public float tickDelay;

        public static string stateEnterSuffix;
        public static string stateExitSuffix;
        public static string stateUpdateSuffix;

        static SwfBehaviourBase()
        {
            stateEnterSuffix = "_Enter";
            stateExitSuffix = "_Exit";
            stateUpdateSuffix = "_Update";
        }

        public virtual void OnStopped() {}

        public virtual void UpdateStep() {}

        public virtual void Update()
        {
            float now = Time.time;
            if (tickDelay != 0 && (double)now - lastTickTime < tickDelay)
                return;
            lastTickTime = now;
            tickDelay = 0;
            if (!string.IsNullOrEmpty(state))
                SendMessage(state + stateUpdateSuffix, SendMessageOptions.DontRequireReceiver);
            UpdateStep();
        }

        public virtual void OnSetUp() {}

        void Start() { OnSetUp(); }

        void OnDisable()
        {
            StopCoroutine("DelayedStateRoutine");
            OnStopped();
        }

        public void SetState(string name)
        {
            if (state != null)
                SendMessage(state + stateExitSuffix, SendMessageOptions.DontRequireReceiver);
            state = name;
            pendingState = null;
            stateEnterTime = Time.time;
            if (state != null)
                SendMessage(name + stateEnterSuffix, SendMessageOptions.DontRequireReceiver);
        }

        public void ChangeState(string name) { ChangeStateAfter(name, 0); }

        // A request for the name already waiting is ignored; another name replaces it.
        public void ChangeStateAfter(string name, float delay)
        {
            if (name == pendingState)
                return;
            pendingState = name;
            StopCoroutine("DelayedStateRoutine");
            StartCoroutine("DelayedStateRoutine", new object[] { name, delay });
        }

        IEnumerator DelayedStateRoutine(object argument)
        {
            object[] arguments = (object[])argument;
            yield return new WaitForSeconds((float)arguments[1]);
            SetState((string)arguments[0]);
        }

        public void SleepFor(float seconds) { tickDelay = seconds; }

        public string get_state() { return state; }

        public bool IsInState(string name)
        {
            return state != null && string.CompareOrdinal(state, name) == 0;
        }

        public float timeInState { get { return (float)((double)Time.time - stateEnterTime); } }

        public float stateTime { get { return timeInState; } }

        public WaitForSeconds WaitSeconds(float seconds) { return new WaitForSeconds(seconds); }

        public void AddComponentByName(string typeName) { gameObject.AddComponent(typeName); }

        public void RemoveComponentByName(string typeName)
        {
            Component found = gameObject.GetComponent(typeName);
            if (found != null)
                Destroy(found);
        }
    }
}
