#include "app/mainloop.h"

#include <chrono>
#include <cstdio>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "app/appstate.h"
#include "app/authoring.h"
#include "app/backends.h"
#include "app/commands.h"
#include "app/demowatch.h"
#include "app/linecapture.h"
#include "app/startup.h"
#include "base/logbook.h"
#include "base/strutil.h"
#include "gui/setupdialog.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "script/scanner.h"
#include "sound/sound.h"
#include "timeline/demo.h"
#include "timeline/demoloader.h"
#include "timeline/keytable.h"
#include "timeline/registry.h"
#include "view3d/sceneviewer.h"

namespace {

const char kCaption[] = "Orvo ZELT2 viewer for Win32 and DirectX 6.1";
constexpr int kVkEscape = 0x1B;

// The state the loop, the window procedure and the frame driver share.
struct Player {
    SoundSettings sound;
    bool quit = false;
    bool demoStarted = false;
    bool active = true;
    int status = kExitDone;
    std::unique_ptr<cZELTdemo> demo;
    std::unique_ptr<AuthorSession> author;  // with --author or --watch
    std::unique_ptr<DemoWatch> watch;       // with --watch
    std::string script;                     // the demo's script, for reloads
    cZELTsceneViewer* viewer = nullptr;     // `view FILE`: the demo's one command

    BackEnds backEnds;
    double soundStart = 0;  // clock time at which the sound library started
    size_t nextPress = 0;
    bool lost = false;

    // The setup dialog, while the program is in GUI mode.
    TSetupDialog setup;
    std::atomic<bool> demoMode{false};
    bool dialogRebuild = false;
    const _tDemoDescriptor* chosenDemo = nullptr;
    std::thread inputThread;
};

Player g_player;

bool Headless() { return g_app.options.headless || g_app.options.check; }

bool RendersToFiles() {
    const ViewerOptions& o = g_app.options;
    return !o.captureDir.empty() || !o.videoFile.empty() || !o.wavFile.empty();
}

// Message boxes go to standard error; a real one only over a window outside CI (renders to
// files are headless).
void MessageBox(const char* text) {
    std::fprintf(stderr, "zelt2view: %s\n", text);
    const char* ci = std::getenv("CI");
    if (!Headless() && !(ci && *ci && std::string(ci) != "false"))
        platform::ShowMessageBox(kCaption, text);
}

// A key goes to the author when it is one of the author's, else to the demo. Escape ends the
// run, as closing the window does, unless the demo binds it: full screen may offer no other way out.
void PressKey(int vk) {
    if (!g_player.demo) return;
    if (vk == kVkEscape && !g_player.demo->Binds(vk)) {
        g_player.quit = true;
        return;
    }
    if (g_player.viewer && g_player.viewer->Key(vk)) return;
    if (g_player.author) g_player.author->Press(vk, *g_player.demo);
    else g_player.demo->KeyPress(vk);
}

void Restore() {
    DDRestoreAll();
    if (g_player.demo) g_player.demo->Restore();
}

// The window procedure.
void HandleMessage(const platform::WindowMessage& message) {
    using platform::WindowMessageType;
    switch (message.type) {
        case WindowMessageType::Activate:
            g_player.active = true;
            Restore();
            break;
        case WindowMessageType::Deactivate:
            g_player.active = false;
            // A fullscreen program loses its surfaces with the focus.
            if (dd_fullscreen) DDLoseAll();
            break;
        case WindowMessageType::KeyDown:
            PressKey(message.vk);
            break;
        case WindowMessageType::Close:
            g_player.quit = true;
            break;
        case WindowMessageType::MouseMove:
            break;
    }
}

const _tDemoDescriptor* ChosenDemo() {
    _tDemoCollection* dc = g_app.demoCollection.get();
    if (!dc) return nullptr;
    if (g_player.chosenDemo) return g_player.chosenDemo;
    if (g_app.options.demo.empty()) return dc->defaultDemo;
    for (const auto& descriptor : dc->descriptors)
        if (StrIEq(descriptor->name, g_app.options.demo)) return descriptor.get();
    return nullptr;
}

// The setup dialog's input thread: one poll of the input snapshot every 10 ms until demo
// mode or the end.
void InputThread() {
    using namespace std::chrono;
    // The dialog's own clock (key repeat, double clicks), not the window's key repeat.
    const auto begin = steady_clock::now();
    while (!g_player.demoMode && !g_player.setup.requests.exitRequested) {
        const auto start = steady_clock::now();
        const platform::InputSnapshot snapshot = platform::TakeInputSnapshot();
        _tSetupInput input;
        std::copy(std::begin(snapshot.keys), std::end(snapshot.keys), input.keys.begin());
        std::copy(std::begin(snapshot.buttons), std::end(snapshot.buttons), input.buttons.begin());
        // On the mode: the dialog maps it through its placement under its own lock, as the
        // screen window may move with a mode change at any time.
        input.x = snapshot.mouseX;
        input.y = snapshot.mouseY;
        input.wheel = snapshot.wheel;
        input.time = duration_cast<milliseconds>(start - begin).count();
        g_player.setup.Poll(input);
        std::this_thread::sleep_until(start + milliseconds(10));
    }
}

void StopInputThread() {
    g_player.demoMode = true;
    if (g_player.inputThread.joinable()) g_player.inputThread.join();
}

// Applies one display change the dialog asked for; false (quit requested) on failure.
bool ApplyChange(bool (*change)(int, int), int mode, int renderer, const char* failed, const char* done) {
    if (!change(mode, renderer)) {
        Fatal("%s", failed);
        g_player.status = kExitRunFailed;
        g_player.quit = true;
        return false;
    }
    LogWrite("%s", done);
    return true;
}

bool ChangeDevice(int device, int) { return DDChangeDevice(device); }

// The display changes the dialog asked for, in this order: device, mode, renderer, size.
bool ApplyVideoChanges() {
    _tSetupRequests& r = g_player.setup.requests;
    r.applyVideo = false;
    if (const int device = r.device.exchange(-1); device >= 0 && device != DDCurrentDevice())
        if (!ApplyChange(ChangeDevice, device, 0, "DDChangeDevice() failed!", "< video device changed >")) return false;
    if (const int mode = r.mode.exchange(-1); mode >= 0 && mode != DDCurrentMode())
        if (!ApplyChange(DDChangeMode, mode, DDCurrentRenderer(), "DDChangeMode() failed", "< video mode changed >"))
            return false;
    if (const int renderer = r.renderer.exchange(-1); renderer >= 0 && renderer != DDCurrentRenderer())
        if (!ApplyChange(DDChangeMode, -1, renderer, "DDChangeMode() failed (on video render device change)",
                         "< video render device changed >"))
            return false;
    const int width = r.screenWidth.exchange(0), height = r.screenHeight.exchange(0);
    if (width > 0 && height > 0 && (width != vm_vwidth || height != vm_vheight)) {
        dd_requestedWindowWidth = width;
        dd_requestedWindowHeight = height;
        if (!ApplyChange(DDChangeMode, -1, DDCurrentRenderer(), "DDChangeMode() failed (on screen size change)",
                         "< screen size changed >"))
            return false;
    }
    return true;
}

// One frame of the setup dialog: display changes and a new layout when asked for, then the
// dialog (or the 3D performance test) drawn and shown. False when the frame failed.
bool rendergame() {
    TSetupDialog& setup = g_player.setup;
    if (g_player.dialogRebuild) {
        auto hold = setup.Suspend();
        if (!ApplyVideoChanges()) return false;
        if (!setup.loadgame()) {
            Fatal("loadgame() failed!");
            g_player.quit = true;
            return false;
        }
        LogWrite("< GUI interface loaded >");
        g_player.dialogRebuild = false;
    }
    TPerformanceTest3D& test = setup.Test3D();
    if (setup.requests.test3DRunning) {
        if (!test.Running() && !test.Start()) {
            Fatal("Render3D() failed!");
            g_player.quit = true;
            return false;
        }
        if (!test.Render3D(platform::TickSeconds(), &setup.Font(2))) {
            Fatal("Render3D() failed!");
            g_player.quit = true;
            return false;
        }
        return true;
    }
    if (test.Running()) test.Stop();
    if (!setup.Render()) {
        Fatal("Temporary surface locking failed!");
        g_player.quit = true;
        return false;
    }
    return true;
}

// What the dialog's controls asked for since the last frame.
void DialogRequests() {
    _tSetupRequests& r = g_player.setup.requests;
    if (r.exitRequested) {
        g_player.quit = true;
        return;
    }
    if (r.applyVideo) g_player.dialogRebuild = true;
    if (r.launchRequested) {
        StopInputThread();
        g_player.sound = g_player.setup.Sound();
        dd_wBufferAllowed = g_player.setup.WBufferAllowed();
        g_player.chosenDemo = g_player.setup.CurrentDemo();
        g_player.setup.Release();
        platform::ShowSystemPointer(true);
    }
}

// A start time the demo reaches: from bod to before eod, or before the loop point when it loops.
bool StartFits(const cZELTdemo& demo, double start) {
    return start >= double(demo.bod) && start < double(demo.loop ? demo.loopPoint : demo.eod);
}

// A failed load's lines worth showing: the placed reports and the reasons that follow them.
bool IsReportOrReason(std::string_view line) { return IsParseReport(line) || IsReasonLine(line); }

// The clock of the loaded demo starts, with its music, at --start, under the author's hold.
void StartPlaying() {
    const ViewerOptions& o = g_app.options;
    LogWrite("demo->Start()");
    MusicStart(*g_player.demo);
    if (o.start) {
        // As a jump at the first frame, with the music where an uninterrupted run has it.
        g_player.demo->JumpTo(float(*o.start));
        MusicSeek(*o.start - double(g_player.demo->bod));
    }
    // The viewer has the author's keys without --author, which would put its captures on the
    // wall clock.
    const bool authorKeys = o.author || !o.viewFile.empty();
    if (authorKeys || o.watch) {
        g_player.author = std::make_unique<AuthorSession>(authorKeys, double(o.fpsDen) / double(o.fpsNum));
        if (!g_player.author->LoadOverlay(DDOutputRect().Height()))
            std::fputs("zelt2view: fonts\\arial.pcx cannot be read: no overlay\n", stderr);
    }
    dd_flips = 0;
    g_player.demoStarted = true;
}

// The loader's messages of a scene that failed, without the lines that only trace its steps.
bool IsLoaderMessage(std::string_view line) {
    return line.rfind("Loading 3D animation ", 0) != 0 && line.rfind("Trying to load ", 0) != 0;
}

// `view FILE`: the demo showing the scene; false after the reason on standard error. A map the
// scene names that cannot be read is named once: the scene draws without it.
bool LoadScene() {
    const std::string& file = g_app.options.viewFile;
    std::string error;
    {
        LineCapture capture;
        g_player.demo = NewSceneDemo(file, &g_player.viewer, error);
        if (!g_player.demo && error.empty()) capture.Print(IsLoaderMessage);
    }
    if (!g_player.demo) {
        if (!error.empty()) std::fprintf(stderr, "zelt2view: %s\n", error.c_str());
        std::fprintf(stderr, "zelt2view: %s cannot be shown\n", file.c_str());
        return false;
    }
    for (const _tMissingTexture& missing : g_player.demo->missingTextures)
        std::fprintf(stderr, "zelt2view: %s %s (%s) cannot be read: drawn untextured\n", missing.what.c_str(),
                     missing.name.c_str(), missing.where.c_str());
    return true;
}

// The first turn of demo mode: sound, the demo, its music, and the clock.
void StartDemoTurn() {
    if (!SoundStart(g_player.sound)) {
        MessageBox("Cannot initialize BASS! Try to run the demo without sound next time!");
        g_player.status = kExitStartupFailed;
        g_player.quit = true;
        return;
    }
    g_player.soundStart = platform::TickSeconds();
    LogWrite("Loading demo...");
    if (!g_app.options.viewFile.empty()) {
        if (!LoadScene()) {
            g_player.status = kExitLoadFailed;
            g_player.quit = true;
            return;
        }
        StartPlaying();
        return;
    }
    const _tDemoDescriptor* entry = ChosenDemo();
    if (!entry && !g_app.options.demo.empty())
        std::fprintf(stderr, "zelt2view: the collection has no demo named %s\n", g_app.options.demo.c_str());
    {
        LineCapture capture;  // a failed load's report line goes to standard error as well
        DiskOpenTrace trace;
        g_player.demo = LoadDemo(entry);
        if (!g_player.demo) capture.Print(IsReportOrReason);
        if (g_player.demo && g_app.options.watch) {
            g_player.watch = std::make_unique<DemoWatch>();
            if (!g_player.watch->Ok()) std::fputs("zelt2view: the kernel gives no file notifications: --watch does nothing\n", stderr);
            g_player.watch->Track(trace.Paths());
            g_player.script = entry->file;
            if (trace.Paths().empty())
                std::fputs("zelt2view: the demo read no loose files (all came from the data file): nothing to watch\n", stderr);
        }
    }
    if (!g_player.demo) {
        LogWrite("LoadDemo() failed!");
        std::fprintf(stderr, "zelt2view: LoadDemo() failed! (the logbook of debugmode tells why)\n");
        g_player.status = kExitLoadFailed;
        g_player.quit = true;
        return;
    }
    LogWrite("LoadDemo() succeeded.");
    g_app.demoCollection.reset();
    std::string musicFailure;
    if (g_player.demo->musicFile) {
        LineCapture capture;  // for the reason, shown with the message
        if (!MusicLoad(*g_player.demo)) {
            const std::vector<std::string> reasons = capture.Kept(IsReasonLine);
            musicFailure = "Cannot load music!" + (reasons.empty() ? "" : "\n" + reasons.back());
        }
    }
    if (!musicFailure.empty()) {
        MessageBox(musicFailure.c_str());
        g_player.status = kExitLoadFailed;
        g_player.quit = true;
        return;
    }
    const ViewerOptions& o = g_app.options;
    if (o.start && !StartFits(*g_player.demo, *o.start)) {
        cZELTdemo& demo = *g_player.demo;
        std::fprintf(stderr, "zelt2view: --start %g lies outside the demo, which plays from %g to before %g\n%s", *o.start,
                     double(demo.bod), double(demo.loop ? demo.loopPoint : demo.eod), ViewerUsage());
        g_player.status = kExitStartupFailed;
        g_player.quit = true;
        return;
    }
    StartPlaying();
}

// Reads the script again after an edit and plays on at the same time. A broken edit leaves
// the running demo as it is and shows why until a good edit.
void ReloadTurn() {
    const auto started = std::chrono::steady_clock::now();
    DemoWatch& watch = *g_player.watch;
    std::unique_ptr<cZELTdemo> fresh;
    std::vector<std::string> report;
    {
        LineCapture capture;
        DiskOpenTrace trace;
        fresh = ReloadDemo(g_player.script.c_str(), *g_player.demo,
                           [&watch](const _tCollectorItem& item) { return watch.Unchanged(item); });
        watch.Track(trace.Paths());
        // A mistake in a file the script loads (a scene) is reported there first, then at
        // the statements that loaded it, as a plain run reports it.
        if (!fresh) report = capture.Kept(IsReportOrReason);
    }
    if (fresh && !MusicSwitch(*g_player.demo, *fresh)) {
        report = {"Cannot load music!"};
        fresh.reset();
    }
    watch.Reloaded(fresh != nullptr);
    if (!fresh) {
        if (report.empty()) report = {"LoadDemo() failed! (the logbook of debugmode tells why)"};
        for (const std::string& line : report) {
            LogWrite("Reload failed: %s", line.c_str());
            std::fprintf(stderr, "zelt2view: %s\n", line.c_str());
        }
        g_player.author->SetReport(report.front());
        return;
    }
    g_player.demo = std::move(fresh);
    g_player.author->SetReport({});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    LogWrite("Reloaded %s in %.0f ms", g_player.script.c_str(), ms);
    std::fprintf(stderr, "zelt2view: reloaded %s at %.2f s in %.0f ms\n", g_player.script.c_str(),
                 double(g_player.demo->TimeNow()), ms);
}

// Clock time of the frame about to be worked.
double FrameTime() { return platform::TickSeconds(); }

// The test hooks and key presses that fall due before the work of this frame.
void DeliverDueEvents(double now) {
    const ViewerOptions& o = g_app.options;
    while (g_player.nextPress < o.presses.size() && o.presses[g_player.nextPress].time <= now) {
        int vk = KeyCodeByName(o.presses[g_player.nextPress].key);
        if (vk > 0) PressKey(vk);
        g_player.nextPress++;
    }
    if (o.loseAt && !g_player.lost && now >= *o.loseAt) {
        g_player.lost = true;
        HandleMessage({platform::WindowMessageType::Deactivate});
        DDLoseAll();
        HandleMessage({platform::WindowMessageType::Activate});
    }
}

u64 AudioFramesAt(long frame) {
    const auto& c = *g_player.backEnds.fixedClock;
    return u64(frame) * SoundRate(g_player.sound) * u64(c.Den()) / u64(c.Num());
}

// One turn of demo mode with the demo running.
void DemoTurn() {
    if (!g_player.demo->running) {
        g_player.quit = true;
        return;
    }
    const platform::FixedStepTicks* clock = g_player.backEnds.fixedClock.get();
    std::string full;
    bool sound = true;
    if (clock) sound = platform::AudioRenderTo(AudioFramesAt(clock->Frame()), &full);
    else if (!g_player.backEnds.window)  // headless on the wall clock: the sound keeps up with it
        sound = platform::AudioRenderTo(u64((FrameTime() - g_player.soundStart) * SoundRate(g_player.sound)), &full);
    if (!sound) {
        std::fprintf(stderr, "zelt2view: %s; stopped at %.2f s\n", full.c_str(), FrameTime());
        g_player.status = kExitLoadFailed;
        g_player.quit = true;
        return;
    }
    DeliverDueEvents(FrameTime());
    if (g_player.quit) return;  // a key ended the run before this frame
    if (g_player.watch && g_player.watch->Due(FrameTime())) ReloadTurn();
    cZELTdemo& demo = *g_player.demo;  // after a reload: the new one
    AuthorSession* author = g_player.author.get();
    if (author) author->BeforeWork(demo);
    if (!demo.Work(false)) {
        LogWrite("demo->Work() failed!");
        std::fprintf(stderr, "zelt2view: the demo failed while running (the logbook of debugmode tells why)\n");
        g_player.status = kExitRunFailed;
        g_player.quit = true;
        return;
    }
    if (!demo.running) {  // reached its end in this turn; nothing was drawn
        g_player.quit = true;
        return;
    }
    if (author) author->AfterWork(demo, FrameTime());
    DDFlip();
    long frame = clock ? clock->Frame() : long(dd_flips) - 1;
    CaptureFrame(g_player.backEnds, render::FrameOf(*DDSprimary), frame);
}

// Without a limit of its own a render to files ends here: a demo that loops forever would
// fill the disk.
constexpr double kFileRenderSeconds = 600;

// True when --seconds or --frames, or the length of a render to files, say the run is over
// before frame `frame` at `time`.
bool LimitReached(long frame, double time) {
    const ViewerOptions& o = g_app.options;
    if (!o.frames && !o.seconds && RendersToFiles() && time >= kFileRenderSeconds) {
        std::fprintf(stderr, "zelt2view: stopped after %g seconds of clock time (a render to files without --seconds or --frames ends there)\n",
                     kFileRenderSeconds);
        return true;
    }
    return (o.frames && frame >= *o.frames) || (o.seconds && time >= *o.seconds);
}

void Shutdown() {
    g_player.quit = true;
    StopInputThread();
    g_player.setup.Release();
    g_app.demoCollection.reset();
    g_player.watch.reset();
    g_player.author.reset();
    g_player.demo.reset();
    DDReleaseAll();
    FreeOpeners();
    LogWrite("BASS_Free");
    SoundFree();
    LogWrite("ZELTfree");
    FreeCommandRegistries();
    LogWrite("Screen flips: %i", dd_flips);
}

void FinishOutputs(long frames) {
    if (g_player.backEnds.fixedClock && !g_player.backEnds.wavPath.empty()) platform::AudioRenderTo(AudioFramesAt(frames));
}

}  // namespace

int RunPlayer() {
    const ViewerOptions& o = g_app.options;
    bool headless = Headless();
    g_player.sound.deviceEntry = g_app.soundDisabledByDefault ? 0 : 1;
    // Nobody is there to click in a run without a window (a render to files is one too).
    const bool dialog = !g_app.directLaunch && !headless;
    if (dialog && !g_player.setup.initgame(g_app.demoCollection.get(), g_player.sound)) {
        Fatal("initgame() failed!");
        return kExitStartupFailed;
    }

    if (!OpenBackEnds(o, headless, g_app.fullscreen, kCaption, &g_player.backEnds)) return kExitStartupFailed;
    dd_fullscreen = g_app.fullscreen && !headless;
    dd_rgb555 = o.rgb555;
    if (!InitDD(NewDevice3D)) {
        Fatal("InitDD() failed!");
        CloseBackEnds(g_player.backEnds);
        return kExitStartupFailed;
    }
    g_player.demoMode = !dialog;
    if (dialog) {
        platform::ShowSystemPointer(false);
        g_player.dialogRebuild = true;
        g_player.inputThread = std::thread(InputThread);
    }

    auto wallStart = std::chrono::steady_clock::now();
    // Headless turns on the wall clock (--author, --watch) keep the pace of --fps.
    const auto turnPeriod = std::chrono::duration<double>(double(o.fpsDen) / double(o.fpsNum));
    auto nextTurn = wallStart;
    while (!g_player.quit) {
        platform::WindowMessage message;
        while (!headless && platform::PollWindowMessage(message)) HandleMessage(message);
        if (g_player.quit) break;
        if (!g_player.demoMode) {
            if (g_player.active || !dd_fullscreen) {
                if (!rendergame()) {
                    LogWrite("rendergame() failed!");
                    g_player.status = kExitRunFailed;
                    break;
                }
                DialogRequests();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }
        if (!g_player.demoStarted) {
            StartDemoTurn();
            continue;
        }
        platform::FixedStepTicks* clock = g_player.backEnds.fixedClock.get();
        long frame = clock ? clock->Frame() : long(dd_flips);
        if (LimitReached(frame, platform::TickSeconds())) break;
        if (g_player.active || !dd_fullscreen) DemoTurn();
        if (g_player.quit) break;  // the turn that ended the demo drew no frame
        if (clock) {
            clock->NextFrame();
            // In a window a fixed-step clock still plays at its own pace.
            if (!headless) std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(platform::TickSeconds()));
        } else if (headless) {
            nextTurn += std::chrono::duration_cast<std::chrono::steady_clock::duration>(turnPeriod);
            const auto now = std::chrono::steady_clock::now();
            if (nextTurn < now) nextTurn = now;  // behind: no burst of turns to catch up
            std::this_thread::sleep_until(nextTurn);
        } else if (!g_player.active && dd_fullscreen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const platform::FixedStepTicks* clock = g_player.backEnds.fixedClock.get();
    FinishOutputs(clock ? clock->Frame() : long(dd_flips));
    Shutdown();
    CloseBackEnds(g_player.backEnds);
    return g_player.status;
}
