// The author's hold on a playing demo: pause, single frames and seeking by keys, the time
// overlay, the last frame held at the end instead of quitting, and the report line of a
// broken edit shown over the picture until the next good one.
#pragma once
#include <deque>
#include <optional>
#include <string>

#include "gui/authoroverlay.h"

class cZELTdemo;

class AuthorSession {
public:
    // keys: the author's keys are taken from the demo; frameSeconds: one step of `.`.
    AuthorSession(bool keys, double frameSeconds) : keys(keys), step(frameSeconds) {}

    // The overlay's font for the screen window; false (the overlay then stays blank) when the
    // font cannot be read.
    bool LoadOverlay(int screenHeight) { return overlay.Load(screenHeight); }
    // A key press: the author's keys are acted on, every other key goes to the demo (a jump
    // it makes while paused moves the paused time).
    void Press(int vk, cZELTdemo& demo);
    // Before the work of a frame: a paused demo stays at its time; a demo at its end pauses
    // on the last frame it drew.
    void BeforeWork(cZELTdemo& demo);
    // After the frame was drawn into the back surface, before it is shown: the overlay.
    void AfterWork(const cZELTdemo& demo, double clockSeconds);
    // The report of a broken edit, shown until an empty one clears it.
    void SetReport(std::string line) { report = std::move(line); }
    bool Paused() const { return paused; }

private:
    // True when vk is one of the author's keys; it has then been acted on.
    bool Key(int vk, cZELTdemo& demo);
    // Demo time `demoTime`, kept inside the demo, with the music where it belongs then.
    void Seek(cZELTdemo& demo, double demoTime);
    void Pause(bool on, cZELTdemo& demo);
    void DrawOverlay(const cZELTdemo& demo, double clockSeconds);

    const bool keys;
    const double step;
    bool paused = false;
    bool heldAtEnd = false;  // paused by the end of the demo, not by P
    float pausedAt = 0;
    std::optional<float> lastDrawn;
    bool overlayOn = false;
    std::string report;
    std::deque<double> frameTimes;  // clock times of the frames of the last second
    TAuthorOverlay overlay;
};
