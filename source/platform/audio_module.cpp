#include "platform/audio_module.h"

#include <libopenmpt/libopenmpt.h>

namespace platform {

std::unique_ptr<AudioModule> AudioModule::Load(const void* data, size_t size, bool loop, bool interpolation) {
    if (!data || size == 0) return nullptr;
    // Silent log and error functions: libopenmpt would otherwise write to stderr.
    openmpt_module* module = openmpt_module_create_from_memory2(
        data, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr,
        nullptr, nullptr, nullptr);
    if (!module) return nullptr;
    openmpt_module_set_repeat_count(module, loop ? -1 : 0);
    // Filter length 0 is the library's default filter, 1 the nearest sample; Amiga modules
    // would otherwise still go through the library's emulation of the Amiga's filter.
    if (!interpolation) {
        openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
        openmpt_module_ctl_set_boolean(module, "render.resampler.emulate_amiga", 0);
    }
    return std::unique_ptr<AudioModule>(new AudioModule(module));
}

AudioModule::~AudioModule() { openmpt_module_destroy(module_); }

size_t AudioModule::Render(int rate, size_t frames, float* out) {
    size_t done = 0;
    // libopenmpt may return fewer frames than asked before the end; only 0 means the end.
    while (done < frames) {
        size_t n = openmpt_module_read_interleaved_float_stereo(module_, rate, frames - done,
                                                                out + 2 * done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

void AudioModule::Restart() { openmpt_module_set_position_seconds(module_, 0.0); }

double AudioModule::DurationSeconds() const {
    return openmpt_module_get_duration_seconds(module_);
}

}  // namespace platform
