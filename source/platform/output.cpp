/*
 * Holds the active display output as a pointer to a static table of operations, starting at the
 * headless table. UseDisplayOutput keeps only the address, so any table passed to it must outlive
 * its use.
 */
#include "platform/output.h"

namespace platform {

namespace {

void HeadlessDesktop(int* width, int* height) {
    *width = 1920;
    *height = 1080;
}
bool HeadlessFrameSize(int, int, bool) { return true; }
void HeadlessPresent(const FrameView&) {}

const DisplayOutput kHeadless = {"headless", HeadlessDesktop, HeadlessFrameSize, HeadlessPresent};
const DisplayOutput* g_output = &kHeadless;

}  // namespace

const DisplayOutput& HeadlessOutput() { return kHeadless; }
void UseDisplayOutput(const DisplayOutput& output) { g_output = &output; }
const DisplayOutput& ActiveDisplayOutput() { return *g_output; }

}  // namespace platform
