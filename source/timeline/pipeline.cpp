/*
 * Runs a pipeline frame by frame. Run picks the first command whose [start, end) covers the time,
 * and on a change leaves the previous command and enters the new one. It reports condition changes
 * through StateSet and StateCleared before letting the command work.
 */
#include "timeline/pipeline.h"

void cZELTpipeline::Activate() { current = -1; }

void cZELTpipeline::Deactivate() {
    if (current >= 0) commands[size_t(current)]->Leave();
    current = -1;
}

void cZELTpipeline::LeaveCurrent() {
    cZELTcommand& command = *commands[size_t(current)];
    // A command whose condition is already cleared is not told so a second time.
    if (state != 0) command.StateCleared();
    command.Leave();
    current = -1;
}

int cZELTpipeline::Run(float t) {
    int chosen = -1;
    for (size_t i = 0; i < commands.size(); i++) {
        if (commands[i]->start <= t && t < commands[i]->end) {
            chosen = int(i);
            break;
        }
    }
    if (chosen < 0) {
        if (current >= 0) LeaveCurrent();
        return 1;
    }
    cZELTcommand& command = *commands[size_t(chosen)];
    if (chosen != current) {
        if (current >= 0) LeaveCurrent();
        command.Enter();
        // -1 matches neither 0 nor 1, so the first evaluation after entering always reports a
        // state.
        state = -1;
        current = chosen;
    }
    float rel = t - command.start;
    float frac = rel / command.length;
    if (!command.condition) {
        if (state != 1) {
            command.StateSet();
            state = 1;
        }
        return command.Work(t, rel, frac);
    }
    command.condition->Evaluate(rel);
    int v = command.condition->value;
    if (v != state) {
        state = v;
        if (v == 0) command.StateCleared();
        else command.StateSet();
    }
    if (v != 0) return 1;  // hidden
    return command.Work(t, rel, frac);
}
