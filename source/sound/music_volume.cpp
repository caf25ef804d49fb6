/*
 * Loads a music volume track and applies it each frame. Load reads the entry's body, where each
 * `volume` statement builds a track over the entry's length with limits 0 and 64. Work evaluates
 * that track at the relative time and sets the music channel's volume from its first value.
 */
#include "sound/music_volume.h"

#include <iterator>

#include "base/numeric.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "sound/sound.h"

std::unique_ptr<cZELTcommand> NewZELTmusic_volume(cZELTdemo* demo) {
    return std::make_unique<cZELTmusic_volume>(demo);
}

int cZELTmusic_volume::Load(float entryStart, float entryLength, cScanner& s) {
    static const _tSymbol kEntries[] = {{kTokVolume, kTokVolume, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    while (BodyGoesOn(s)) {
        // Any statement other than `volume` fails the load with 0.
        if (ReadStatement(s, kStatements) != kTokVolume) return 0;
        // A later `volume` statement replaces the earlier track.
        volume = ParseInterpolator(s, 1, length);
        volume->clampMax = volume->clampMin = 1;
        volume->maxValue = 64.0f;
        volume->minValue = 0.0f;
        s.Expect(kTokSemicolon);
    }
    s.NextToken();
    return 1;
}

int cZELTmusic_volume::Work(float, float rel, float) {
    // With no `volume` statement there is no track, and Work returns 0.
    if (!volume) return 0;
    volume->Evaluate(rel);
    int v = FloatToInt(volume->values[0]);
    // Without music there is nothing to set, and the demo stops.
    if (!g_music) return 0;
    platform::BASS_ChannelSetAttributes(g_music, -1, LibraryVolume(v), -101);
    return 1;
}
