// zelt2view --check: loads the demo collection and every demo it lists, with the resources
// and music the scripts name, without a window, and reports every error line on standard
// error.
#pragma once

// Runs after the file lookup is in place; returns the exit status (0 or 2; 1 when the
// display stand-in cannot be set up).
int RunCheck();

struct BackEnds;

// The display the loaders draw into while checking: the display layer over the headless
// output at the requested size, and a sound library that plays nowhere. False (after the
// fatal line) on failure.
bool SetUpCheckDisplay(BackEnds* backEnds);
