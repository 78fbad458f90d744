#pragma once
// The execution orders the game's script assets carry (every other script's is 0): the
// behaviour managers run the updates of one order together, in the order they joined. The
// characters' updates run after all the others, so the movies' advances, which sat between
// them, run back to back too, and each kind keeps its code in the instruction cache through
// its run. The game plays the same: a character's update reads its own movie after that
// movie's advance either way, and no movie's advance reads what a character's update writes.
#include <string>

struct GameScriptOrder
{
    const char* className;
    int executionOrder;
};

inline constexpr GameScriptOrder kGameScriptOrders[] = { { "KelmarBehaviour", 1 } };

inline int GameScriptExecutionOrder(const std::string& className)
{
    for (const GameScriptOrder& order : kGameScriptOrders)
        if (className == order.className)
            return order.executionOrder;
    return 0;
}
