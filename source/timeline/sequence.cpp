/*
 * Runs the pipelines while demo time lies in [start, start + length), activating them once on
 * entry and deactivating them once on leaving.
 */
#include "timeline/sequence.h"

#include "base/logbook.h"
#include "timeline/pipeline.h"

int cZELTsequence::Run(float t) {
    float local = t - start;
    if (local < 0 || local >= length) {
        if (active) {
            for (cZELTpipeline* pipeline : pipelines) pipeline->Deactivate();
            active = 0;
        }
        return 1;
    }
    if (!active) {
        for (cZELTpipeline* pipeline : pipelines) pipeline->Activate();
        active = 1;
    }
    // Example: start 10, length 4, relativeStart 0, relativeLength 2: t 12 gives local 2 and rel
    // 1.
    float rel = (local / length) * relativeLength + relativeStart;
    for (size_t i = 0; i < pipelines.size(); i++) {
        if (!pipelines[i]->Run(rel)) {
            LogWrite("Pipeline %i failed at %f (relative: %f) seconds!", int(i), double(t), double(rel));
            return 0;
        }
    }
    return 1;
}
