#pragma once
// The launcher's hold on the game's clock: the game's scripts read time from one clock
// that the launcher may set to a moment and move, never by changing the system clock.

// Sets the clock to a moment in Unix seconds; false when the bundle's scripts have no game
// clock (another game, or the runtime not started yet).
bool SetGameClock(double unixSeconds);
// Moves the clock by some seconds; false as above.
bool AdvanceGameClock(double seconds);
