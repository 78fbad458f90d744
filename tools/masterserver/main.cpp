// orvex-masterserver [--port N] [--bind ADDRESS] [--seconds S]: runs the master server until
// interrupted, or for S seconds.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/masterserver/MasterServer.h"

namespace
{
// The handler only sets this flag, a write a signal handler is allowed to make; the loop in main
// sees it and does the actual stopping.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
}

int main(int argc, char** argv)
{
    unsigned short port = MasterServer::kDefaultPort;
    const char* bind = "127.0.0.1";
    double seconds = -1;
    // Options come in pairs, so i moves by two and the bound guarantees that argv[i + 1] exists.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--port"))
            port = (unsigned short)std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bind"))
            bind = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else
        {
            std::fprintf(stderr, "usage: %s [--port N] [--bind ADDRESS] [--seconds S]\n", argv[0]);
            return 2;
        }
    }
    MasterServer server;
    if (!server.Start(port, bind))
    {
        std::fprintf(stderr, "cannot listen on %s port %u\n", bind, unsigned(port));
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("master server on %s port %u\n", bind, unsigned(server.GetPort()));
    // Output to a pipe is normally held back in a buffer; the flush lets a reader see this line
    // while the server runs.
    std::fflush(stdout);
    // Zero means no deadline. With --seconds 1.5 the end is the current time plus 1500 ms.
    uint64_t end = seconds < 0 ? 0 : netkit::GetTimeMS() + uint64_t(seconds * 1000);
    while (!gStop && (end == 0 || netkit::GetTimeMS() < end))
    {
        if (server.Update() == 0)
            netkit::SleepMS(2);
    }
    server.Stop();
    return 0;
}
