// zelt2view --check: loads the demo collection and every demo it lists, with the resources
// and music the scripts name, without a window, and reports on standard error why a load
// failed and each texture a scene names that cannot be loaded.
#pragma once

// Runs after the file lookup is in place; returns the exit status (0 or 2; 1 when the
// display stand-in cannot be set up). Textures that cannot be loaded fail the check only
// when `strict`.
int RunCheck(bool strict);

struct BackEnds;

// The display the loaders draw into while checking: the display layer over the headless
// output at the requested size, and a sound library that plays nowhere. False (after the
// fatal line) on failure.
bool SetUpCheckDisplay(BackEnds* backEnds);
