#include "app/linecapture.h"

#include <cstdio>

#include "base/logbook.h"

LineCapture::LineCapture() {
    SetLogObserver([this](std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        lines.emplace_back(line);
    });
}

LineCapture::~LineCapture() { SetLogObserver(nullptr); }

std::string LineCapture::Last(bool (*keep)(std::string_view line)) const {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!it->empty() && keep(*it)) return *it;
    return {};
}

void LineCapture::Print(bool (*keep)(std::string_view line)) {
    // With --log every line is on standard error already.
    if (!LogEcho())
        for (const std::string& line : lines)
            if (!line.empty() && (!keep || keep(line))) std::fprintf(stderr, "%s\n", line.c_str());
    lines.clear();
}
