// orvex-netservice facilitator|tester|proxy [--port N] [--bind ADDRESS] [--password TEXT] [--seconds S]:
// runs one of the services until interrupted, or for S seconds.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/netservices/NetServices.h"

namespace
{
// A signal handler may portably write little more than a volatile sig_atomic_t, so it sets this
// flag and the loop in main does the stopping.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s facilitator|tester|proxy [--port N] [--bind ADDRESS] [--password TEXT] [--seconds S]\n", program);
    return 2;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage(argv[0]);
    std::unique_ptr<NetService> service;
    unsigned short port = 0;
    if (!std::strcmp(argv[1], "facilitator"))
        service.reset(new NatFacilitator), port = NatFacilitator::kDefaultPort;
    else if (!std::strcmp(argv[1], "tester"))
        service.reset(new ConnectionTesterService), port = ConnectionTesterService::kDefaultPort;
    else if (!std::strcmp(argv[1], "proxy"))
        service.reset(new RelayProxy), port = RelayProxy::kDefaultPort;
    else
        return Usage(argv[0]);
    // Loopback unless --bind is given: by default other machines cannot reach the service.
    const char* bind = "127.0.0.1";
    // The password is a setting; the environment keeps it off the process list.
    const char* fromEnvironment = std::getenv("ORVEX_NETSERVICE_PASSWORD");
    std::string password = fromEnvironment ? fromEnvironment : "";
    double seconds = -1;
    // Options come in pairs of name and value: "tester --port 5 --seconds 3" gives argc 6, and i
    // takes 2 and 4. A --password here replaces the one from the environment.
    for (int i = 2; i + 1 < argc; i += 2)
    {
        if (!std::strcmp(argv[i], "--port"))
            port = (unsigned short)std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--bind"))
            bind = argv[i + 1];
        else if (!std::strcmp(argv[i], "--password"))
            password = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else
            return Usage(argv[0]);
    }
    if (!service->Start(port, bind, password))
    {
        std::fprintf(stderr, "cannot listen on %s port %u\n", bind, unsigned(port));
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The port is asked of the service because --port 0 leaves the choice to the system. The flush
    // makes the line reach a pipe at once.
    std::printf("%s on %s port %u\n", argv[1], bind, unsigned(service->GetPort()));
    std::fflush(stdout);
    // An end of 0 means no limit; --seconds 1.5 ends the run 1500 ms from now.
    uint64_t end = seconds < 0 ? 0 : netkit::GetTimeMS() + uint64_t(seconds * 1000);
    while (!gStop && (end == 0 || netkit::GetTimeMS() < end))
    {
        // Sleeps only when nothing was waiting, so a busy service goes on without a pause.
        if (service->Update() == 0)
            netkit::SleepMS(2);
    }
    service->Stop();
    return 0;
}
