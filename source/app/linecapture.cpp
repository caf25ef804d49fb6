/*
 * LineCapture installs a logbook observer for its lifetime and keeps each logged line for later
 * filtering or printing.
 */
#include "app/linecapture.h"

#include <cstdio>

#include "base/logbook.h"

LineCapture::LineCapture() {
    SetLogObserver([this](std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        lines.emplace_back(line);
    });
}

// The observer holds `this`, so it is removed before the object goes away.
LineCapture::~LineCapture() { SetLogObserver(nullptr); }

std::vector<std::string> LineCapture::Kept(bool (*keep)(std::string_view line)) const {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (!line.empty() && keep(line)) kept.push_back(line);
    return kept;
}

void LineCapture::Print(bool (*keep)(std::string_view line)) {
    // With --log every line is on standard error already.
    if (!LogEcho())
        for (const std::string& line : lines)
            if (!line.empty() && (!keep || keep(line))) std::fprintf(stderr, "%s\n", line.c_str());
    // Lines are forgotten even when LogEcho suppressed the printing.
    lines.clear();
}
