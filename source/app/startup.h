// Start-up of the player: command line, logbook, data file and the file lookup.
#pragma once
#include <string>

// Exit statuses of the player.
enum {
    kExitDone = 0,
    kExitStartupFailed = 1,
    kExitLoadFailed = 2,
    kExitRunFailed = 3,
};

// The player's entry; returns the exit status.
int ZeltMain(int argc, const char* const* argv);

// The steps up to and including the opener chain; false (after the fatal line) on failure.
bool StartOptions(int argc, const char* const* argv, int& status);
bool RegisterCommands();
bool FindDataFiles();
void OpenViewerArchives();
void RegisterFileOpeners();
// The openers of `view FILE`: beside the file, in its folders 3ds\ and textures\, from the
// folder above when the file lies in a folder 3ds (a demo's), the viewer's archive, the
// current folder.
void RegisterSceneOpeners(const std::string& file);
// Reads demo.ini into g_app.demoCollection and takes its resolution as the requested screen
// size; false (the reason logged, no fatal line) when it cannot be read.
bool LoadCollection();

// Logs the message and prints it as the one fatal line on standard error.
void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
