// `view3D`: the timeline command that shows 3D scenes. Its body is a list of 3D subcommands
// from an open registry (script word -> id and factory), parsed in order and executed in the
// same order every frame.
#pragma once
#include <memory>
#include <vector>

#include "anim/interpolators.h"
#include "base/types.h"
#include "timeline/command.h"

class c3Ddrawer;
class c3Dfile;
class c3Dprojector;
class cScanner;
class cZELTview3D;

// A subcommand of a view3D body.
class cZELT3Dcommand {
public:
    explicit cZELT3Dcommand(cZELTview3D* owner) : view(owner) {}
    virtual ~cZELT3Dcommand() = default;
    cZELT3Dcommand(const cZELT3Dcommand&) = delete;
    cZELT3Dcommand& operator=(const cZELT3Dcommand&) = delete;
    // Reads the subcommand's parameters; 0 when it cannot be used.
    virtual int Parse(cScanner& scanner);
    // rel is the view3D command's local time, at which tracks are evaluated.
    virtual int Execute(float t, float rel, float frac);

    cZELTview3D* view;

protected:
    // 0 after the error naming the command when no `use` has named a scene yet.
    int NeedAnimation(cScanner& scanner, const char* command) const;
    // A track of n values over the view's length.
    std::unique_ptr<cView3Di_position> ParseTrack(cScanner& scanner, i32 n) const;
    // The same, no value below 0.
    std::unique_ptr<cView3Di_position> ParseNonNegativeTrack(cScanner& scanner, i32 n) const;
    // The same, no value above maxValue either.
    std::unique_ptr<cView3Di_position> ParseClampedTrack(cScanner& scanner, i32 n, float maxValue) const;
    // The track's values at the time.
    static const std::vector<float>& ValuesAt(cView3Di_position& track, float rel);
};

// A registry entry: a named word (token 79) or a keyword token, its id and its factory.
struct _tZELT3Dcommand {
    const char* name;  // null for keyword entries
    i32 token;
    u32 id;
    // An entry without one names no subcommand: a script using its word fails.
    std::unique_ptr<cZELT3Dcommand> (*factory)(cZELTview3D* view);
};

// Registers the built-in subcommands once; false when one is refused.
bool Init3DCommands();
// Registers the subcommands of the extended command set (`flare`, `fade_to_color`) once, after
// the built-in ones; false when one is refused.
bool Register3DExtended();
// Appends the entry; false when the registry is not initialised, for null, or (after its log
// line) for a word or token or an id already registered.
bool Register3DCommand(const _tZELT3Dcommand* entry);
// The entry for the scanner's current token, or null.
const _tZELT3Dcommand* Find3DCommand(const cScanner& scanner);
const _tZELT3Dcommand* Find3DCommandId(u32 id);
// In registration order.
const std::vector<const _tZELT3Dcommand*>& Registered3DCommands();
// Empties the registry; the next Init3DCommands registers the built-ins again.
void Release3DCommands();

class cZELTview3D : public cZELTcommand {
public:
    // Transparent polygons one view can queue between two flushes.
    static constexpr int kQueueCapacity = 16384;

    explicit cZELTview3D(cZELTdemo* demo);
    ~cZELTview3D() override;
    int Load(float start, float length, cScanner& scanner) override;
    // Runs the subcommands in order inside one drawer frame; nothing to do until a `use` has
    // named a scene.
    int Work(float t, float rel, float frac) override;
    // Parses the subcommand and keeps it when that succeeds.
    virtual int AddSubcommand(std::unique_ptr<cZELT3Dcommand> subcommand, cScanner& scanner);

    std::vector<std::unique_ptr<cZELT3Dcommand>> subcommands;
    c3Dfile* animation = nullptr;  // the `3DS` collector's, current while the subcommands run
    std::unique_ptr<c3Ddrawer> drawer;
    std::unique_ptr<c3Dprojector> projector;  // draws through drawer
};

std::unique_ptr<cZELTcommand> NewZELTview3D(cZELTdemo* demo);
