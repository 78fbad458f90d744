using System.Collections;
using System.Collections.Generic;
using OrvexEngine;
using tessmar.events;
using tessmar.net;

namespace tessmar
{
    // Waits for the web requests of URL loaders and tells each loader how its request went.
    public class SwfWebRequestRunner : MonoBehaviour
    {
        public const string Separator = " for ";

        public List<URLLoader> queue = new List<URLLoader>();

        static SwfWebRequestRunner instance;
        public static string runnerObjectName = "SwfRequestRunner";

        public static SwfWebRequestRunner Instance
        {
            get
            {
                if (instance != null)
                    return instance;
                GameObject found = GameObject.Find(runnerObjectName);
                if (found != null)
                {
                    instance = found.GetComponent<SwfWebRequestRunner>();
                    return instance;
                }
                GameObject holder = new GameObject(runnerObjectName);
                return holder.AddComponent<SwfWebRequestRunner>();
            }
        }

        // Each loader added starts a routine of its own, so waiting requests run side by side.
        public void Add(URLLoader loader)
        {
            queue.Add(loader);
            StartCoroutine(RequestQueue());
        }

        IEnumerator Start() { return RequestQueue(); }

        void OnDestroy() {}

        IEnumerator RequestQueue()
        {
            while (queue.Count > 0)
            {
                URLLoader loader = queue[0];
                queue.RemoveAt(0);
                if (loader.closed)
                    continue;
                WWW request = loader.transfer;
                yield return request;
                if (request.error != null)
                {
                    SwfLoadErrorEvent failed = new SwfLoadErrorEvent(SwfLoadErrorEvent.loadFailed);
                    failed.text = request.error + Separator + request.url;
                    loader.Dispatch(failed);
                }
                else if (!loader.closed)
                {
                    loader.data = request.text;
                    loader.Dispatch(new CEvent(CEvent.loadCompleted));
                }
            }
        }
    }
}
