/*
 * AuthorSession stands between key presses and the demo, and holds a demo that is paused, stepped
 * or sought. Press offers each key to Key first; keys that are not the author's go to
 * demo.KeyPress. While paused, pausedAt is the time that counts, and BeforeWork jumps the demo
 * back to it before every frame. Seek keeps times inside the demo and moves the music with them.
 * BeforeWork must run before demo.Work, and AfterWork after the frame is drawn but before the
 * flip, because it records the drawn time and paints the overlay into the back surface.
 */
#include "app/authoring.h"

#include <algorithm>
#include <cstdio>

#include "molt/moltddrw.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "timeline/demo.h"

namespace {

// Windows virtual-key values for the author's keys; the period key comes from platform instead.
constexpr int kVkTab = 0x09, kVkPageUp = 0x21, kVkPageDown = 0x22, kVkHome = 0x24, kVkLeft = 0x25,
              kVkRight = 0x27, kVkP = 0x50;

// Where the demo stops by itself: eod, or the loop point while it loops.
double DemoEnd(const cZELTdemo& demo) { return double(demo.loop ? demo.loopPoint : demo.eod); }

// Three doubles are always passed, and conversions the format lacks leave them unread; text past
// 127 characters is cut off.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

// A key the author takes stops here. Any other key goes to the demo, and if the demo's startTick
// changed (a jump it made) while paused, pausedAt follows it so BeforeWork does not snap back to
// the old time.
void AuthorSession::Press(int vk, cZELTdemo& demo) {
    if (Key(vk, demo)) return;
    const float tick = demo.startTick;
    demo.KeyPress(vk);
    if (paused && demo.startTick != tick) pausedAt = demo.TimeNow();
}

bool AuthorSession::Key(int vk, cZELTdemo& demo) {
    if (!keys) return false;
    // While paused, the demo's clock keeps running, so relative seeks start from the held time
    // instead.
    const double now = paused ? double(pausedAt) : double(demo.TimeNow());
    switch (vk) {
    case kVkP: Pause(!paused, demo); return true;
    case platform::kVkPeriod:
        // `.` is taken even when not paused, but it only steps while paused.
        if (paused) Seek(demo, double(pausedAt) + step);
        return true;
    case kVkLeft: Seek(demo, now - 1); return true;
    case kVkRight: Seek(demo, now + 1); return true;
    case kVkPageUp: Seek(demo, now - 10); return true;
    case kVkPageDown: Seek(demo, now + 10); return true;
    case kVkHome: Seek(demo, double(demo.bod)); return true;
    case kVkTab: overlayOn = !overlayOn; return true;
    default: return false;
    }
}

void AuthorSession::Pause(bool on, cZELTdemo& demo) {
    // This is cleared even when nothing changes, so a P at the held end makes it the author's own
    // pause.
    heldAtEnd = false;
    if (on == paused) return;
    paused = on;
    // Pausing freezes on the frame on screen (lastDrawn), or on the clock before any frame was
    // drawn; resuming jumps the clock to the held time so play goes on from there.
    if (on) pausedAt = lastDrawn.value_or(demo.TimeNow());
    else demo.JumpTo(pausedAt);
    MusicPause(on);
}

void AuthorSession::Seek(cZELTdemo& demo, double demoTime) {
    // The last step before the end still shows a frame.
    const double first = double(demo.bod), last = std::max(first, DemoEnd(demo) - step);
    const float t = float(std::clamp(demoTime, first, last));
    demo.JumpTo(t);
    if (paused) pausedAt = t;
    // The music position is measured from bod, not from demo time 0.
    MusicSeek(double(t) - first);
    // Moving away from the last frame held at the end plays on from there.
    if (heldAtEnd) Pause(false, demo);
}

void AuthorSession::BeforeWork(cZELTdemo& demo) {
    // This needs a drawn frame and a demo that does not loop; Pause then holds lastDrawn, so the
    // final picture stays instead of the run ending.
    if (!paused && !demo.loop && lastDrawn && demo.TimeNow() >= demo.eod) {
        Pause(true, demo);
        heldAtEnd = true;
    }
    // This is re-applied every frame because the demo's own clock keeps advancing.
    if (paused) demo.JumpTo(pausedAt);
}

void AuthorSession::AfterWork(const cZELTdemo& demo, double clockSeconds) {
    lastDrawn = demo.time;
    frameTimes.push_back(clockSeconds);
    while (frameTimes.front() < clockSeconds - 1) frameTimes.pop_front();
    if (overlayOn || !report.empty()) DrawOverlay(demo, clockSeconds);
}

void AuthorSession::DrawOverlay(const cZELTdemo& demo, double clockSeconds) {
    std::vector<_tOverlayLine> lines;
    if (!report.empty()) lines.push_back({report, 255, 96, 96});
    if (overlayOn) {
        const double span = frameTimes.back() - frameTimes.front();
        // n times give n-1 intervals: 31 frames spread over 1.0 s show 30 fps; a single frame
        // shows 0.
        const double fps = span > 0 ? double(frameTimes.size() - 1) / span : 0;
        lines.push_back({Format("demo %.2f s", double(demo.time)) + (paused ? " (paused)" : "") +
                         Format("  clock %.2f s  %.0f fps", clockSeconds, fps)});
        for (const auto& pipeline : demo.pipelines) {
            std::string text = pipeline->name + ": ";
            const cZELTcommand* command = nullptr;
            // A negative current shows "-" and adds no description line.
            if (pipeline->current < 0) {
                text += "-";
            } else {
                command = pipeline->commands[size_t(pipeline->current)].get();
                text += command->keyword + Format(" %.2f to %.2f", double(command->start), double(command->end));
            }
            lines.push_back({text, 200, 220, 255});
            if (const std::string more = command ? command->Describe() : ""; !more.empty())
                lines.push_back({more, 200, 220, 255});
        }
    }
    // The overlay is painted straight into the locked back surface; it is silently skipped when
    // there is no surface or the lock fails.
    render::Surface* back = DDSsecondary;
    if (!back) return;
    const render::Rect output = DDOutputRect();
    void* bits = nullptr;
    int pitch = 0;
    if (back->Lock(&output, &bits, &pitch) != DD_OK) return;
    _tGUIPicture picture;
    // The surface is viewed as 16 bits per pixel, using the surface's own pitch.
    picture.View(bits, output.Width(), output.Height(), 16, pitch);
    overlay.Draw(picture, lines);
    back->Unlock();
}
