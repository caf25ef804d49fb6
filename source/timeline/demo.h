// A loaded demo: everything its script built, played against the tick source. Each frame
// the demo computes its time, applies its loop and runs the sequences `main` lists; handlers
// fired by keys move the clock, change looping and enable or disable other handlers.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/types.h"
#include "render/display.h"
#include "timeline/collector.h"
#include "timeline/pipeline.h"
#include "timeline/sequence.h"

struct _tBitmap;

// Symbol kinds the demo loader defines in the scanner.
enum : i32 {
    kSymPipeline = 1,
    kSymSequence = 2,
    kSymHandler = 3,
    kSymCommand = 4,     // value: the registry entry
    kSymSurface = 5,     // value: a buffer record over a display surface
    kSymTempBuffer = 6,  // value: a buffer record of a temporary surface
};

// A surface a script can name. The display layer owns the three display surfaces; declared
// buffers own theirs.
struct _tBuffer {
    int temporary = 0;
    render::Surface* surface = nullptr;
    std::unique_ptr<render::Surface> owned;
};

struct _tHandler {
    int loopGiven = 0;
    int loopOn = 0;
    float loopTarget = 0;
    float loopPoint = 0;
    int jumpGiven = 0;
    float jumpTime = 0;
    int enabled = 1;
    std::vector<_tHandler*> enableList;
    std::vector<_tHandler*> disableList;
    std::vector<_tHandler*> triggerList;
};

struct _tKeyBinding {
    int key;  // Windows virtual-key code
    _tHandler* handler;
};

// A texture that a scene names and that could not be loaded: the scene draws without it.
struct _tMissingTexture {
    std::string what;   // "texture map", "environment map" or "particle texture"
    std::string name;   // looked up as textures\NAME.PCX, then .TGA
    std::string where;  // the scene file and its material, or the place in the scene file
};

class cZELTdemo {
public:
    // Trigger lists are followed to this depth and this many handlers per firing; a cycle of
    // triggers is cut there with a log line.
    static constexpr int kMaxTriggerDepth = 64;
    static constexpr int kMaxTriggeredHandlers = 4096;

    cZELTdemo() = default;
    ~cZELTdemo();
    cZELTdemo(const cZELTdemo&) = delete;
    cZELTdemo& operator=(const cZELTdemo&) = delete;

    // Demo time bod lies at the current tick.
    int Start();
    // One frame, shown at its end unless `present` is false (the caller then draws over it
    // and flips); 0 when a sequence failed. After eod (looping off) running is 0.
    int Work(bool present = true);
    // Fires every handler bound to the virtual-key code, in binding order.
    void KeyPress(int key);
    // True when the script binds a handler to the key, enabled or not.
    bool Binds(int key) const;
    void Fire(_tHandler* handler);
    // Demo time becomes `demoTime` now, as a handler's jump does.
    void JumpTo(float demoTime);
    // The demo time the clock gives now, before loops apply.
    float TimeNow() const;
    // After the display was lost: commands, buffer surfaces, collector items.
    int Restore();

    // A null collector is accepted and ignored; one whose name the demo has is refused.
    int AddCollector(std::unique_ptr<cZELTdatacollector> collector);
    // By kind name, any letter case; the first match.
    cZELTdatacollector* FindCollector(const char* name) const;
    // The collector of the kind, created with make and added when the demo has none yet;
    // null when it cannot be had.
    cZELTdatacollector* ObtainCollector(const char* name,
                                        const std::function<std::unique_ptr<cZELTdatacollector>()>& make);

    int running = 0;
    float startTick = 0;  // clock seconds at which demo time 0 lies
    float time = 0;
    int loop = 0;
    float loopTarget = 0;
    float loopPoint = 0;
    float bod = 0;
    float eod = 0;
    std::vector<std::unique_ptr<cZELTpipeline>> pipelines;  // in definition order
    std::vector<cZELTsequence*> sequences;                  // the running list of `main`
    std::vector<std::unique_ptr<cZELTsequence>> definedSequences;
    std::vector<std::unique_ptr<_tBuffer>> buffers;  // the three display surfaces first
    std::vector<std::unique_ptr<_tHandler>> handlers;
    std::vector<_tKeyBinding> keys;
    std::vector<std::unique_ptr<cZELTdatacollector>> collectors;
    std::optional<std::string> musicFile;
    std::string musicPlace;  // "FILE(LINE,COLUMN)" of the statement naming it
    int musicVolume = 64;  // 0 to 64
    int musicLoop = 0;
    _tBitmap* loadingPicture = nullptr;  // the picture collector's, while the script is read
    std::vector<_tMissingTexture> missingTextures;  // in the order the loaders met them

    // While a reload reads the script into this demo: the running demo, whose collector items
    // are lent instead of loaded again when `lendable` accepts them.
    cZELTdemo* lender = nullptr;
    std::function<bool(const _tCollectorItem& item)> lendable;

private:
    // False when a limit cut the chain.
    bool FireAt(_tHandler* handler, int depth, int& fired);
};
