// Symbolic names of the display and 3D device results, as the logbook shows them.
#pragma once
#include "base/types.h"

// Results of the display and 3D device calls, with DirectX's own numbers.
using HRESULT = i32;
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = i32(0x80004005u);
constexpr HRESULT DDERR_INVALIDPARAMS = i32(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = i32(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = i32(0x88760091u);
constexpr HRESULT DDERR_INVALIDRECT = i32(0x88760096u);
constexpr HRESULT DDERR_SURFACEBUSY = i32(0x887601AEu);
constexpr HRESULT DDERR_SURFACELOST = i32(0x887601C2u);
constexpr HRESULT DDERR_NOTLOCKED = i32(0x88760248u);
constexpr HRESULT DDERR_INVALIDMODE = i32(0x88760078u);
constexpr HRESULT DDERR_NOZBUFFERHW = i32(0x88760154u);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = i32(0x8876024Eu);
constexpr HRESULT DDERR_NODIRECTDRAWHW = i32(0x88760233u);
constexpr HRESULT D3D_OK = 0;

// The name of a DirectDraw result ("DD_OK", "DDERR_SURFACELOST", ...), "" when unknown.
const char* DDErrorName(HRESULT result);
// The name of a Direct3D result; DirectDraw's names for the codes it shares.
const char* D3DErrorName(HRESULT result);
