/*
 * Keeps the shell's single state record; a reset assigns over it in place, so references handed
 * out earlier stay valid.
 */
#include "Classes/ShellState.h"

static ShellState s_State;

ShellState& GetShellState() { return s_State; }
void ResetShellState() { s_State = ShellState(); }
