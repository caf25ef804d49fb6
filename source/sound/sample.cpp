/*
 * Loads samples and plays them from the timeline. The collector loads each sample file from the
 * samples folder into a library sample handle and frees that handle along with the item. A
 * `sample` command names its file, volume, panning and frequency, then plays the collector's
 * handle when its entry is entered. With sound off, items hold a zero handle, so loading succeeds
 * but nothing plays.
 */
#include "sound/sample.h"

#include <iterator>
#include <string>
#include <vector>

#include "base/logbook.h"
#include "molt/lookup.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "sound/sound.h"
#include "timeline/demo.h"

// A 16-bit stereo file of the longest sample the mixer takes (2^24 frames).
constexpr size_t kMaxSampleFileBytes = 64u << 20;

cZELTsamplecollector::~cZELTsamplecollector() { FreeAllItems(); }

int cZELTsamplecollector::LoadItem(_tCollectorItem& item) {
    LogWrite("Loading sample \"%s\"...", item.key.c_str());
    // The handle is made even with sound off, so the item still loads with a zero handle that
    // FreeItem and Enter both skip.
    auto handle = std::make_unique<platform::HSAMPLE>(0);
    if (!g_soundOff) {
        std::string path = "samples\\" + item.key;
        std::unique_ptr<TStream> stream = OpenStream(path.c_str(), 0);
        if (!stream) {
            LogWrite("Could not load %s!", path.c_str());
            return 0;
        }
        std::vector<u8> bytes;
        std::string error;
        // The read is capped at kMaxSampleFileBytes, and on failure `error` holds the text that is
        // logged.
        if (!ReadWholeStream(*stream, kMaxSampleFileBytes, bytes, error)) {
            LogWrite("Error on reading %s: %s!", path.c_str(), error.c_str());
            return 0;
        }
        LogWrite("before BASS_SampleLoad()");
        *handle = platform::BASS_SampleLoad(true, bytes.data(), 0, u32(bytes.size()), 1, 0);
        LogWrite("after BASS_SampleLoad()");
        if (!*handle) {
            LogWrite("Could not load %s!", path.c_str());
            return 0;
        }
    }
    // The collector's object takes ownership of the handle.
    item.object = MakeCollectorObject(std::move(handle));
    return 1;
}

void cZELTsamplecollector::FreeItem(_tCollectorItem& item) {
    // Both a missing object and a zero handle from sound-off loading are skipped before freeing.
    if (const platform::HSAMPLE* handle = item.As<platform::HSAMPLE>(); handle && *handle)
        platform::BASS_SampleFree(*handle);
    // The base class then releases the object itself.
    cZELTdatacollector::FreeItem(item);
}

std::unique_ptr<cZELTcommand> NewZELTsample(cZELTdemo* demo) { return std::make_unique<cZELTsample>(demo); }

int cZELTsample::Load(float entryStart, float entryLength, cScanner& s) {
    static const _tSymbol kEntries[] = {{kTokFile, kTokFile, nullptr},
                                        {kTokVolume, kTokVolume, nullptr},
                                        {kTokPanning, kTokPanning, nullptr},
                                        {kTokFrequency, kTokFrequency, nullptr}};
    static const _tSymbolTable kStatements = {i32(std::size(kEntries)), kEntries};
    SetTimes(entryStart, entryLength);
    cZELTdatacollector* collector =
        demo->ObtainCollector("sample", [] { return std::make_unique<cZELTsamplecollector>(); });
    while (BodyGoesOn(s)) {
        switch (ReadStatement(s, kStatements)) {
            case kTokFile: {
                std::string name = s.ReadString();
                // A missing collector, or an item that fails to load, ends the load with 0.
                _tCollectorItem* item = collector ? collector->Get(name.c_str()) : nullptr;
                if (!item) return 0;
                // `sample` points at the handle held by the collector's item, not at a copy.
                sample = item->As<platform::HSAMPLE>();
                break;
            }
            case kTokVolume: volume = s.ReadInt(); break;
            case kTokPanning: panning = s.ReadInt(); break;
            case kTokFrequency: frequency = s.ReadInt(); break;
            // Any other statement fails the load.
            default: return 0;
        }
        s.Expect(kTokSemicolon);
    }
    s.NextToken();
    return 1;
}

void cZELTsample::Enter() {
    // Without a `file` statement `sample` stays null, so the entry plays nothing.
    if (!g_soundOff && sample && *sample) platform::BASS_SamplePlayEx(*sample, 0, frequency, volume, panning, false);
}
