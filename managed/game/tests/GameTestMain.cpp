// The main of a game-script test suite; the suite's CMake names its assembly, the
// namespace of its cases and its module registration.
#include "managed/game/tests/GameTestRuntime.h"

void ORVEX_GAME_TEST_REGISTER();
#ifdef ORVEX_GAME_TEST_MORE_CLASSES
void ORVEX_GAME_TEST_MORE_CLASSES();
#endif

int main(int argc, char** argv)
{
    GameTestRuntimeOptions options;
    options.bundleDir = ORVEX_GAME_TEST_BUNDLE;
    options.testAssembly = ORVEX_GAME_TEST_ASSEMBLY ".dll";
    options.fixtureNamespace = ORVEX_GAME_TEST_NAMESPACE;
    options.registerAotModules = ORVEX_GAME_TEST_REGISTER;
#ifdef ORVEX_GAME_TEST_MORE_CLASSES
    options.registerMoreClasses = ORVEX_GAME_TEST_MORE_CLASSES;
#endif
    return RunGameTestMain(argc, argv, options);
}
