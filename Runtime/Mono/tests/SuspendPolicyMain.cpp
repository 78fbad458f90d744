// A runtime started under the suspend policy named on the command line (the
// cooperative one when none is), with
// the engine's waits announced to it as the engine's start does. Under the
// policies that stop a thread only at a safe point, those waits are the
// thread's safe points.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoThreadAttach.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc > 2)
    {
        std::fprintf(stderr, "usage: %s [coop|hybrid|preemptive]\n", argv[0]);
        return 2;
    }
    setenv("MONO_THREADS_SUSPEND", argc == 2 ? argv[1] : "coop", 1);
    MonoDomain* domain = mono_jit_init("Suspend Policy Tests");
    if (domain == nullptr)
        return 1;
    mono_thread_set_main(mono_thread_current());
    InstallCollectorSafeWaits();
    int result = RUN_ALL_TESTS();
    RemoveCollectorSafeWaits();
    return result;
}
