/*
 * Plays a loaded demo against the platform tick: Start and JumpTo place demo time by moving
 * startTick, and Work turns the tick into demo time, applies the end or the loop and runs the
 * sequences. Key presses fire handlers, whose trigger chains are walked under a depth and a count
 * limit. Restore and the collector lookups serve the display layer and the loaders that fill the
 * demo.
 */
#include "timeline/demo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logbook.h"
#include "base/strutil.h"
#include "molt/moltddrw.h"
#include "platform/clock.h"

// The start tick as a float no later than the exact value, so that demo time just after a
// start or jump is never a hair below the time asked for (which would show nothing).
static float TickFloor(double tick) {
    float f = float(tick);
    // A float that rounded up is stepped one float down: tick 16777219 becomes 16777220 as a
    // float, so 16777218 is used.
    return double(f) > tick ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

cZELTdemo::~cZELTdemo() {
    // Declared buffers release their surfaces; the display layer keeps its own three.
    buffers.clear();
    musicFile.reset();
    // Sequences only refer to pipelines; the pipelines own the commands.
    sequences.clear();
    definedSequences.clear();
    pipelines.clear();
    handlers.clear();
    keys.clear();
    collectors.clear();
}

int cZELTdemo::Start() {
    // startTick is now minus bod, so the first frame's time is bod, or a hair later.
    startTick = TickFloor(platform::TickSeconds() - double(bod));
    running = 1;
    return 1;
}

int cZELTdemo::Work(bool present) {
    if (!running) return 0;
    double now = platform::TickSeconds();
    time = float(now - double(startTick));
    if (!loop) {
        // At eod the frame ends without running the sequences or flipping.
        if (time >= eod) {
            running = 0;
            return 1;
        }
    } else if (time >= loopPoint) {
        // Moving the start forward by loopPoint minus loopTarget pulls time back: point 10, target
        // 4 and time 10.2 give time 4.2.
        startTick += loopPoint - loopTarget;
        time = float(now - double(startTick));
    }
    for (size_t i = 0; i < sequences.size(); i++) {
        // The first failing sequence ends the frame, so later ones do not run and nothing is
        // flipped.
        if (!sequences[i]->Run(time)) {
            LogWrite("Sequence %i failed at %f seconds!", int(i), double(time));
            return 0;
        }
    }
    if (present) DDFlip();
    return 1;
}

void cZELTdemo::KeyPress(int key) {
    // A handler may not add bindings, so the list stays as it is while it is walked.
    for (const _tKeyBinding& binding : keys)
        if (binding.key == key) Fire(binding.handler);
}

bool cZELTdemo::Binds(int key) const {
    return std::any_of(keys.begin(), keys.end(), [key](const _tKeyBinding& binding) { return binding.key == key; });
}

void cZELTdemo::Fire(_tHandler* handler) {
    int fired = 0;
    if (!FireAt(handler, 0, fired))
        LogWrite("Handler triggers cut: deeper than %i or more than %i handlers!", kMaxTriggerDepth,
                 kMaxTriggeredHandlers);
}

void cZELTdemo::JumpTo(float demoTime) { startTick = TickFloor(platform::TickSeconds() - double(demoTime)); }

float cZELTdemo::TimeNow() const { return float(platform::TickSeconds() - double(startTick)); }

bool cZELTdemo::FireAt(_tHandler* handler, int depth, int& fired) {
    // A null or disabled handler does nothing and is not a cut.
    if (!handler || !handler->enabled) return true;
    // fired is shared by the whole firing, so a wide fan of triggers reaches the count limit even
    // when no chain is deep; a handler that triggers itself is cut at depth 64.
    if (depth >= kMaxTriggerDepth || fired >= kMaxTriggeredHandlers) return false;
    fired++;
    if (handler->loopGiven) {
        loop = handler->loopOn;
        loopTarget = handler->loopTarget;
        loopPoint = handler->loopPoint;
    }
    if (handler->jumpGiven) JumpTo(handler->jumpTime);
    // Enabling and disabling come before the triggers, so a handler that disables one it also
    // triggers keeps that one from firing.
    for (_tHandler* other : handler->enableList) other->enabled = 1;
    for (_tHandler* other : handler->disableList) other->enabled = 0;
    for (_tHandler* other : handler->triggerList)
        if (!FireAt(other, depth + 1, fired)) return false;
    return true;
}

int cZELTdemo::Restore() {
    for (auto& pipeline : pipelines)
        for (auto& command : pipeline->commands)
            if (!command->Restore()) return 0;
    for (auto& buffer : buffers)
        if (buffer->surface && buffer->surface->IsLost() && buffer->surface->Restore() != DD_OK) return 0;
    for (auto& collector : collectors)
        if (!collector->RestoreAll()) return 0;
    return 1;
}

int cZELTdemo::AddCollector(std::unique_ptr<cZELTdatacollector> collector) {
    if (!collector) return 1;
    if (FindCollector(collector->name.c_str())) return 0;
    collector->demo = this;
    collectors.push_back(std::move(collector));
    return 1;
}

cZELTdatacollector* cZELTdemo::FindCollector(const char* name) const {
    if (!name) return nullptr;
    for (const auto& collector : collectors)
        if (StrIEq(collector->name, name)) return collector.get();
    return nullptr;
}

cZELTdatacollector* cZELTdemo::ObtainCollector(const char* name,
                                               const std::function<std::unique_ptr<cZELTdatacollector>()>& make) {
    if (cZELTdatacollector* found = FindCollector(name)) return found;
    if (!make) return nullptr;
    std::unique_ptr<cZELTdatacollector> made = make();
    // A made collector whose name differs from the one asked for is dropped, so a lookup by that
    // name still finds nothing.
    if (!made || !StrIEq(made->name, name)) return nullptr;
    made->maker = make;
    cZELTdatacollector* collector = made.get();
    if (!AddCollector(std::move(made))) return nullptr;
    return collector;
}
