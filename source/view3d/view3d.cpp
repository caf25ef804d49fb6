/*
 * Keeps a process-wide registry of view3D subcommand entries, filled from a fixed table, and runs
 * the view3D command through it. Load looks each body word up, builds the subcommand with the
 * entry's factory and lets it parse; Work runs the kept subcommands in order between the engine's
 * beginFrame and endFrame. Init3DCommands must run before registrations or lookups succeed.
 */
#include "view3d/view3d.h"

#include <cstring>
#include <string>

#include "base/logbook.h"
#include "engine3d/engine3d.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "view3d/camera3d.h"
#include "view3d/fade3d.h"
#include "view3d/flare3d.h"
#include "view3d/frames3d.h"
#include "view3d/magnet3d.h"
#include "view3d/objects3d.h"
#include "view3d/states3d.h"
#include "view3d/use3d.h"

namespace {

// The registry stores entry pointers without owning them, so every registered entry must stay
// alive while it is listed; initialised gates Register3DCommand.
struct Registry {
    bool initialised = false;
    std::vector<const _tZELT3Dcommand*> entries;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Every subcommand in its registration order: the built-in ones, then those that the extended
// command set registers.
const struct {
    _tZELT3Dcommand entry;
    // Entries marked extended are left for Register3DExtended; Init3DCommands registers only the
    // others, in table order.
    bool extended;
} kSubcommands[] = {
    {{"use", kTokIdentifier, 0xFE000000, NewZELT3Duse}, false},
    {{"show", kTokIdentifier, 0xFE000001, NewZELT3Dshow}, false},
    {{"hide", kTokIdentifier, 0xFE000002, NewZELT3Dhide}, false},
    {{"draw", kTokIdentifier, 0xFE000003, NewZELT3Ddraw}, false},
    {{"magnet", kTokIdentifier, 0xFE000004, NewZELT3Dmagnet}, false},
    {{"wireframed", kTokIdentifier, 0xFE000005, NewZELT3Dwireframed}, false},
    {{"culling", kTokIdentifier, 0xFE000006, NewZELT3Dculling}, false},
    {{nullptr, kTokFrames, 0xFE000007, NewZELT3Dframes}, false},
    {{nullptr, kTokClearZBuffer, 0xFE000008, NewZELT3Dclearzbuffer}, false},
    {{nullptr, kTokAlpha, 0xFE000009, NewZELT3Dalpha}, false},
    {{nullptr, kTokTint, 0xFE00000A, NewZELT3Dtint}, false},
    {{nullptr, kTokCamera, 0xFE00000B, NewZELT3Dcamera}, false},
    {{"flush", kTokIdentifier, 0xFE00000C, NewZELT3Dflush}, false},
    {{"fog", kTokIdentifier, 0xFE00000D, NewZELT3Dfog}, false},
    {{"camera_stretch", kTokIdentifier, 0xFE00000E, NewZELT3Dcam_stretch}, false},
    {{"flare", kTokIdentifier, 0xFE000300, NewZELT3Dflare}, true},
    {{"fade_to_color", kTokIdentifier, 0xFE000400, NewZELT3Dfade_to_color}, true},
};

// Entries clash when their tokens match and, for the identifier token, both names are present and
// equal; two keyword entries of one token always clash, while an identifier entry with a null name
// clashes with none.
bool SameWord(const _tZELT3Dcommand& a, const _tZELT3Dcommand& b) {
    if (a.token != b.token) return false;
    return a.token != kTokIdentifier || (a.name && b.name && std::strcmp(a.name, b.name) == 0);
}

}  // namespace

int cZELT3Dcommand::Parse(cScanner&) { return 1; }

int cZELT3Dcommand::Execute(float, float, float) { return 1; }

int cZELT3Dcommand::NeedAnimation(cScanner& s, const char* command) const {
    if (view->animation) return 1;
    s.Error(-1, "An animation must be specified before the %s command can be used!", command);
    return 0;
}

std::unique_ptr<cView3Di_position> cZELT3Dcommand::ParseTrack(cScanner& s, i32 n) const {
    return ParseInterpolator(s, n, view->length);
}

std::unique_ptr<cView3Di_position> cZELT3Dcommand::ParseNonNegativeTrack(cScanner& s, i32 n) const {
    // The clamp flags go on the parsed track, so the bound applies to each evaluated value rather
    // than to the keys.
    std::unique_ptr<cView3Di_position> track = ParseTrack(s, n);
    track->clampMin = 1;
    track->minValue = 0.0f;
    return track;
}

// The range becomes 0..maxValue: with maxValue 1, a track value of 1.3 evaluates to 1 and -0.2 to
// 0.
std::unique_ptr<cView3Di_position> cZELT3Dcommand::ParseClampedTrack(cScanner& s, i32 n, float maxValue) const {
    std::unique_ptr<cView3Di_position> track = ParseNonNegativeTrack(s, n);
    track->clampMax = 1;
    track->maxValue = maxValue;
    return track;
}

const std::vector<float>& cZELT3Dcommand::ValuesAt(cView3Di_position& track, float rel) {
    track.Evaluate(rel);
    return track.values;
}

bool Init3DCommands() {
    Registry& registry = TheRegistry();
    if (registry.initialised) return true;
    // The flag is set before the loop because Register3DCommand refuses every entry until it is;
    // any later call returns true without registering again.
    registry.initialised = true;
    registry.entries.clear();
    for (const auto& subcommand : kSubcommands)
        if (!subcommand.extended && !Register3DCommand(&subcommand.entry)) return false;
    return true;
}

bool Register3DExtended() {
    // The registry outlives a restart of the commands: entries it kept from an earlier run stay
    // as they are.
    if (!Init3DCommands()) return false;
    // An entry that Find3DCommandId already returns came from an earlier call, so repeated calls
    // succeed instead of failing on its own id.
    for (const auto& subcommand : kSubcommands)
        if (subcommand.extended && Find3DCommandId(subcommand.entry.id) != &subcommand.entry &&
            !Register3DCommand(&subcommand.entry))
            return false;
    return true;
}

bool Register3DCommand(const _tZELT3Dcommand* entry) {
    Registry& registry = TheRegistry();
    if (!registry.initialised || !entry) return false;
    // Words are checked before ids, so an entry that clashes both ways is logged as a word clash
    // only.
    for (const _tZELT3Dcommand* known : registry.entries) {
        if (SameWord(*known, *entry)) {
            LogWrite("Register3DCommand(): token/command already in use!");
            return false;
        }
    }
    for (const _tZELT3Dcommand* known : registry.entries) {
        if (known->id == entry->id) {
            LogWrite("Register3DCommand(): ID already in use! (0x%X)", entry->id);
            return false;
        }
    }
    registry.entries.push_back(entry);
    return true;
}

// First match in registration order: keyword entries match on the token alone, identifier entries
// on an exact, case-sensitive strcmp of the token text.
const _tZELT3Dcommand* Find3DCommand(const cScanner& scanner) {
    for (const _tZELT3Dcommand* entry : TheRegistry().entries) {
        if (entry->token != scanner.Token) continue;
        if (entry->token != kTokIdentifier || (entry->name && std::strcmp(entry->name, scanner.TokenText) == 0))
            return entry;
    }
    return nullptr;
}

const _tZELT3Dcommand* Find3DCommandId(u32 id) {
    for (const _tZELT3Dcommand* entry : TheRegistry().entries)
        if (entry->id == id) return entry;
    return nullptr;
}

const std::vector<const _tZELT3Dcommand*>& Registered3DCommands() { return TheRegistry().entries; }

void Release3DCommands() {
    Registry& registry = TheRegistry();
    registry.entries.clear();
    registry.entries.shrink_to_fit();
    registry.initialised = false;
}

// The projector gets the drawer's raw pointer; drawer is declared before projector, so it is built
// first and destroyed last.
cZELTview3D::cZELTview3D(cZELTdemo* owner)
    : cZELTcommand(owner),
      drawer(std::make_unique<c3Ddrawer>(kQueueCapacity)),
      projector(std::make_unique<c3Dprojector>(drawer.get())) {}

cZELTview3D::~cZELTview3D() = default;

int cZELTview3D::Load(float entryStart, float entryLength, cScanner& s) {
    if (!Init3DCommands()) return 0;
    SetTimes(entryStart, entryLength);
    for (;;) {
        if (s.Token == kTokRBrace) {
            s.Expect(kTokRBrace);
            return 1;
        }
        if (s.Token == kTokSemicolon) {
            s.Expect(kTokSemicolon);
            continue;
        }
        const _tZELT3Dcommand* entry = Find3DCommand(s);
        // An entry without a factory is handled like an unknown word; the message lists only
        // entries that have one, identifiers by name and keywords by token name, joined by commas.
        if (!entry || !entry->factory) {
            std::string known;
            for (const _tZELT3Dcommand* e : Registered3DCommands()) {
                if (!e->factory) continue;
                known += known.empty() ? "" : ", ";
                known += e->token == kTokIdentifier ? e->name : cScanner::TokenName(e->token);
            }
            s.Reason("%s is not a subcommand of view3D; it knows: %s", TokenShown(s).c_str(), known.c_str());
            s.Error(201, "Syntax error!");
            return 0;
        }
        // The subcommand word is consumed first, so Parse starts at its first parameter.
        s.NextToken();
        if (!AddSubcommand(entry->factory(this), s)) return 0;
    }
}

int cZELTview3D::AddSubcommand(std::unique_ptr<cZELT3Dcommand> subcommand, cScanner& s) {
    if (!subcommand || !subcommand->Parse(s)) return 0;
    subcommands.push_back(std::move(subcommand));
    return 1;
}

int cZELTview3D::Work(float t, float rel, float frac) {
    // A frame with no current scene is skipped and reported as success.
    if (!animation) return 1;
    animation = nullptr;  // a `use` makes it current again during this frame
    // Alpha and tint return to 1 at each frame's start, so alpha and tint subcommands last only
    // until the frame ends.
    projector->alpha = 1.0f;
    for (float& channel : projector->tint) channel = 1.0f;
    projector->clearLines();
    const _t3Dexport& engine = Engine3D();
    if (!engine.beginFrame(*drawer)) return 0;
    for (size_t i = 0; i < subcommands.size(); i++) {
        if (!subcommands[i]->Execute(t, rel, frac)) {
            LogWrite("view3D command #%i failed!", int(i));
            // The scene is closed all the same, so the device stays usable.
            engine.endFrame(*drawer);
            return 0;
        }
    }
    // Queued transparent polygons are drawn before the frame ends; endFrame runs even when that
    // flush fails, and the result needs both.
    const int flushed = drawer->flushTransparent();
    return engine.endFrame(*drawer) && flushed;
}

std::unique_ptr<cZELTcommand> NewZELTview3D(cZELTdemo* demo) {
    if (!Init3DCommands()) return nullptr;
    return std::make_unique<cZELTview3D>(demo);
}
