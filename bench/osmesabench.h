// What the benchmarks drawing through llvmpipe share: GL set up to take our screen vertices.
#pragma once
#include <GL/gl.h>

namespace osmesabench {

// Screen coordinates with y down, pixel centres at integers as ours (GL's lie at half
// pixels), depth z -> z; no dither, no culling, smooth shading.
inline void ScreenSpace(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, width - 0.5, height - 0.5, -0.5, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DITHER);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
}

}  // namespace osmesabench
