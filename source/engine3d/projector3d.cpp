/*
 * The base projector starts with identity view and projection matrices and stores lines exactly as
 * added. Its drawing reports success, outcode sets no bits, and prepareLines leaves the lines
 * unchanged.
 */
#include "engine3d/projector3d.h"

c3Dprojector::c3Dprojector(c3Ddrawer* owner)
    : drawer(owner), viewMatrix(MatrixIdentity()), projection(MatrixIdentity()) {}

c3Dprojector::~c3Dprojector() = default;

int c3Dprojector::drawPolygonClipped(_tPolygon& polygon) { return drawPolygon(polygon, kOutNear | kOutFar); }

int c3Dprojector::drawPolygon(_tPolygon&, int) { return 1; }

void c3Dprojector::clearLines() { lines.clear(); }

void c3Dprojector::prepareLines() {}

// The camera-space ends start as copies of the world ends.
void c3Dprojector::addRay(const _tVector& from, const _tVector& to) { lines.push_back({from, to, from, to}); }

void c3Dprojector::addLine(const _tVector& from, const _tVector& direction) { addRay(from, from + direction); }

int c3Dprojector::outcode(float, float, float) const { return 0; }
