/*
 * Takes the player from its command line to a running demo, with every step reading and filling
 * the shared g_app. ZeltMain runs StartOptions, which parses the options, answers help and version
 * and sets up logging. It then registers the commands. With a scene file named, it opens the
 * viewer archives, registers the scene openers and plays that scene alone. Otherwise it picks a
 * data file, opens the viewer archives, registers the opener chain, and either runs the check or
 * loads demo.ini and plays; startup failures return kExitStartupFailed, mostly after a line from
 * Fatal.
 */
#include "app/startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/appstate.h"
#include "app/check.h"
#include "app/cmdline.h"
#include "app/commands.h"
#include "app/mainloop.h"
#include "base/logbook.h"
#include "base/strutil.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "platform/system.h"
#include "timeline/registry.h"

// Shared by every step here (options, switches, archives and the collection) and filled in
// ZeltMain's order.
AppState g_app;

// The message is cut to 1023 characters. Fatal only reports, so each caller still returns its own
// failure status.
void Fatal(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogWrite("%s", text);
    std::fprintf(stderr, "zelt2view: %s\n", text);
}

// The bare-word options, tested in this order, each logging its line when present.
static void ApplyBareOptions(const std::vector<std::string>& words) {
    // Each word is tested on its own, so a later test overrides an earlier one that touches the
    // same setting.
    if (HasOption(words, "directlaunch")) {
        g_app.directLaunch = true;
        LogWrite("  directlaunch (no GUI) enabled!");
    }
    if (HasOption(words, "windowed")) {
        g_app.fullscreen = false;
        LogWrite("  windowed mode enabled!");
    }
    if (HasOption(words, "nosound")) {
        g_app.soundDisabledByDefault = true;
        LogWrite("  sound/music disabled by default!");
    }
    if (HasOption(words, "zbuffer")) {
        dd_wBufferAllowed = false;
        LogWrite("  w-buffer disabled!");
    }
    // Tested after zbuffer, so with both words given the w-buffer ends up allowed.
    if (HasOption(words, "wbuffer")) {
        dd_wBufferAllowed = true;
        LogWrite("  w-buffer enabled (if avaible)!");
    }
}

// Returns false with status set when the player must not go on: kExitStartupFailed after a parse
// error (with the usage text), kExitDone after the help or version output.
bool StartOptions(int argc, const char* const* argv, int& status) {
    ViewerOptions& options = g_app.options;
    std::string error;
    if (!ParseViewerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "zelt2view: %s\n%s", error.c_str(), ViewerUsage());
        status = kExitStartupFailed;
        return false;
    }
    // With both help and version requested, only the usage text is printed.
    if (options.help || options.version) {
        if (options.help) std::fputs(ViewerUsage(), stdout);
        else std::printf("zelt2view %s\n", ZELT_VERSION);
        status = kExitDone;
        return false;
    }
    // Echo and debug mode are set before the first LogWrite, so the parameters line already
    // reaches standard error and error.txt.
    SetLogEcho(options.log);

    g_app.debugMode = HasOption(options.bareWords, "debugmode");
    SetDebugMode(g_app.debugMode);
    // A logbook that cannot be created only draws a warning; later lines that cannot be appended
    // are dropped.
    if (g_app.debugMode && !LogbookCreate(platform::LocalTimeNow()))
        std::fputs("zelt2view: cannot write error.txt in the current directory\n", stderr);
    LogWrite("Parameters: \"%s\"", JoinCommandLine(options.arguments).c_str());
    if (g_app.debugMode) LogWrite("  debugging mode (creation of error.txt) enabled!");
    // Runs after the logbook exists, so the lines for the bare words land under the parameters
    // line.
    ApplyBareOptions(options.bareWords);

    // OpenViewerArchives opens this file as the executable archive; an empty name makes it skip
    // that attempt.
    g_app.moduleFileName = platform::ModuleFileName();
    if (g_app.moduleFileName.empty()) LogWrite("Module filename unavaible!");
    else LogWrite("Module filename: %s", g_app.moduleFileName.c_str());
    return true;
}

// Only names the archive over a new file; callers must Open it before use.
static std::unique_ptr<TDERIriv> MakeDiskArchive(const std::string& name) {
    auto archive = std::make_unique<TDERIriv>(std::make_unique<TFile>());
    archive->SetName(name.c_str());
    return archive;
}

// An explicit datafile option skips the search. Otherwise one archive object probes each regular
// file in the current folder by name, and the first that opens as an archive wins. Finding none,
// or failing to open the chosen one, ends with a fatal line.
bool FindDataFiles() {
    std::string chosen = g_app.options.datafile;
    if (chosen.empty()) {
        auto probe = MakeDiskArchive("");
        LogWrite("Seeking for datafiles...");
        std::vector<std::string> found;
        // Regular files only: opening a FIFO or a device to probe it could block.
        for (const std::string& name : platform::ListRegularFiles("")) {
            probe->SetName(name.c_str());
            // Files that do not open as an archive are skipped silently.
            if (!probe->Open(1)) continue;
            LogWrite("  Found datafile %s", name.c_str());
            found.push_back(name);
            // Closed before the next SetName, so each probe starts from a closed archive.
            probe->Close();
        }
        if (found.empty()) {
            Fatal("No datafile found!");
            return false;
        }
        // The first file found is used; any others are only logged.
        chosen = found.front();
    }
    LogWrite("Using datafile %s", chosen.c_str());
    g_app.dataArchive = MakeDiskArchive(chosen);
    if (!g_app.dataArchive->Open(1)) {
        // Dropped so g_app never holds an archive that failed to open.
        g_app.dataArchive.reset();
        Fatal("Cannot open %s file!", chosen.c_str());
        return false;
    }
    return true;
}

// Gives "" only for exactly 1, so 0 and 2 both give the plural.
static const char* Plural(long n) { return n == 1 ? "" : "s"; }

// The viewer archive comes from the dxrunner.dat member of the program's own file when that file
// opens as an archive, else from dxrunner.dat in the current folder. When neither opens, it stays
// empty.
void OpenViewerArchives() {
    auto exe = std::make_unique<TDERIrivEXE>(std::make_unique<TFile>());
    exe->SetName(g_app.moduleFileName.c_str());
    // With no module name, Open is never tried.
    if (!g_app.moduleFileName.empty() && exe->Open(1)) {
        LogWrite("DERIriv/EXE archive found!");
        FindRecord record;
        long files = 0;
        // files grows in the loop's step, once per FindNext. With two records, FindNext returns
        // true then false, leaving files at 2.
        for (bool more = exe->FindFirst(&record, "*.*"); more; more = exe->FindNext(&record), files++)
            LogWrite("    %s (%i byte%s)", record.name.c_str(), record.size, Plural(record.size));
        LogWrite("  %li file%s found", files, Plural(files));
        exe->FindClose(&record);
        // The member stream is moved into the viewer archive; if that archive does not open, both
        // are discarded.
        if (std::unique_ptr<TStream> member = exe->OpenFile("dxrunner.dat", false)) {
            auto viewer = std::make_unique<TDERIriv>(std::move(member));
            if (viewer->Open(1)) {
                LogWrite("  chosen dxrunner.dat from DERIriv/EXE archive!");
                g_app.viewerArchive = std::move(viewer);
            }
        }
        // Kept whenever it opened, whether or not dxrunner.dat was in it.
        g_app.exeArchive = std::move(exe);
    }
    if (!g_app.viewerArchive) {
        auto viewer = MakeDiskArchive("dxrunner.dat");
        if (viewer->Open(1)) g_app.viewerArchive = std::move(viewer);
    }
}

void RegisterFileOpeners() {
    if (TDERIriv* data = g_app.dataArchive.get())
        RegisterOpener([data](const char* name, int bufferSize) { return data->OpenFile(name, bufferSize != 0); });
    // The disk openers ignore the buffer size; the archive openers pass only whether it is
    // nonzero.
    RegisterOpener([](const char* name, int) { return OpenDiskFile("data\\", name); });
    if (TDERIriv* viewer = g_app.viewerArchive.get())
        RegisterOpener([viewer](const char* name, int bufferSize) { return viewer->OpenFile(name, bufferSize != 0); });
    RegisterOpener([](const char* name, int) { return OpenDiskFile("", name); });
}

void RegisterSceneOpeners(const std::string& file) {
    // The folder keeps its trailing slash: "demos/x/3ds/a.3ds" gives "demos/x/3ds/", and a bare
    // name gives "".
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    // Beside the file first, whatever folder the name asks for ("3ds\", "textures\"), then
    // in that folder beside it.
    RegisterOpener([folder](const char* name, int) {
        // Only the part up to the first backslash is dropped, so "textures\wood.jpg" is looked for
        // as folder + "wood.jpg".
        const char* backslash = std::strchr(name, '\\');
        return OpenDiskFile(folder.c_str(), backslash ? backslash + 1 : name);
    });
    // Then the name is tried whole, its subfolder included.
    RegisterOpener([folder](const char* name, int) { return OpenDiskFile(folder.c_str(), name); });
    // A scene in a demo's own 3ds\ folder: the demo's other folders.
    const size_t parent = folder.size() >= 4 ? folder.rfind('/', folder.size() - 2) : std::string::npos;
    const std::string last = folder.substr(parent == std::string::npos ? 0 : parent + 1);
    if (StrIEq(last, "3ds/")) {
        const std::string root = folder.substr(0, folder.size() - 4);
        RegisterOpener([root](const char* name, int) { return OpenDiskFile(root.c_str(), name); });
    }
    // Then the viewer archive and the current folder, as in RegisterFileOpeners but without a data
    // archive.
    if (TDERIriv* viewer = g_app.viewerArchive.get())
        RegisterOpener([viewer](const char* name, int bufferSize) { return viewer->OpenFile(name, bufferSize != 0); });
    RegisterOpener([](const char* name, int) { return OpenDiskFile("", name); });
}

// The two registries are set up in order; the first failure stops with a fatal line naming it.
bool RegisterCommands() {
    if (!InitCommandRegistries()) {
        Fatal("ZELTinit() failed!");
        return false;
    }
    if (!ZELT2extendedInit()) {
        Fatal("ZELT2extendedInit() failed!");
        return false;
    }
    return true;
}

// A width or height of 0 in demo.ini leaves that requested screen size as it was. A false return
// comes with no fatal line; ZeltMain writes it.
bool LoadCollection() {
    g_app.demoCollection = LoadDC("demo.ini");
    if (!g_app.demoCollection) return false;
    if (g_app.demoCollection->width) dd_requestedScreenWidth = g_app.demoCollection->width;
    if (g_app.demoCollection->height) dd_requestedScreenHeight = g_app.demoCollection->height;
    return true;
}

int ZeltMain(int argc, const char* const* argv) {
    int status = kExitDone;
    if (!StartOptions(argc, argv, status)) return status;
    // The chain is emptied first, so only the openers registered below are consulted.
    ClearOpeners();
    if (!RegisterCommands()) return kExitStartupFailed;
    // FindDataFiles is skipped on this path, so g_app.dataArchive stays empty.
    if (!g_app.options.viewFile.empty()) {
        // The scene alone: no data file, no collection, no dialog.
        OpenViewerArchives();
        RegisterSceneOpeners(g_app.options.viewFile);
        // Both are forced on, whatever the bare words said.
        g_app.directLaunch = true;
        g_app.soundDisabledByDefault = true;
        return RunPlayer();
    }
    if (!FindDataFiles()) return kExitStartupFailed;
    OpenViewerArchives();
    RegisterFileOpeners();
    // The check runs with the openers in place but before demo.ini is read; its result becomes the
    // exit status.
    if (g_app.options.check) return RunCheck(g_app.options.strict);
    if (!LoadCollection()) {
        Fatal("LoadDC() failed!");
        return kExitStartupFailed;
    }
    return RunPlayer();
}
