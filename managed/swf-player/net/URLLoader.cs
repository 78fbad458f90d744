using System.Collections;
using System.Text;
using OrvexEngine;
using tessmar.events;

namespace tessmar.net
{
    public class URLRequest
    {
        public const string FormPost = "POST";

        public string data;
        public string method;
        public string url;
        public string contentType;
        public ArrayList requestHeaders;

        public URLRequest() {}

        public URLRequest(string url) { this.url = url; }
    }

    public delegate void URLLoadFunction(URLLoader loader, URLRequest request);

    // Fetches the text behind an address; `loadCompleted` or `loadFailed` tell how it went.
    public class URLLoader : SwfEventDispatcher
    {
        public string data;
        public WWW transfer;
        public URLRequest request;
        public bool loadBlocked;
        public bool closed;

        public static URLLoadFunction loadFunction;

        static URLLoader() { loadFunction = DefaultLoad; }

        public static void DefaultLoad(URLLoader loader, URLRequest request)
        {
            if (request == null || loader.loadBlocked)
                return;
            loader.request = request;
            if (request.method == URLRequest.FormPost)
                loader.transfer = new WWW(request.url, Encoding.UTF8.GetBytes(request.data ?? ""));
            else
                loader.transfer = new WWW(request.url);
            SwfWebRequestRunner.Instance.Add(loader);
        }
    }
}
