// Stands in for a benchmark program whose engine logs an error that its main never looks at.
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

int main()
{
    ErrorString("the scene's shader did not compile");
    std::printf("ratio = 1.00\n");
    return 0;
}
