/*
 * Implements the 3DS chunk cursor. openFile loads a file into the root cursor, next steps through
 * the chunks of an area, and openSub opens a child cursor over the current chunk's unread data.
 * The reads consume little-endian fields through take. A child's pointers lead into the root's
 * file buffer, so the root must stay alive and unopened while its children are used.
 */
#include "engine3d/loaders/chunk3ds.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine3d/draw/imports.h"
#include "molt/lookup.h"

// Scenes are a few megabytes at most; a larger file is refused before it is read.
constexpr size_t kMaxSceneFileBytes = 64u << 20;

bool c3DSchunk::openFile(const char* fileName) {
    *this = c3DSchunk();
    std::unique_ptr<TStream> stream = OpenStream(fileName, 0);
    if (!stream) return false;
    std::string error;
    if (!ReadWholeStream(*stream, kMaxSceneFileBytes, file, error)) {
        Log3D()("Error on reading %s: %s!", fileName, error.c_str());
        return false;
    }
    area = file.data();
    areaSize = file.size();
    return true;
}

void c3DSchunk::openSub(const c3DSchunk& parent) {
    *this = c3DSchunk();
    area = parent.data + parent.offset;
    areaSize = parent.dataLength - parent.offset;
}

bool c3DSchunk::next() {
    // The first comparison keeps the subtraction from wrapping; fewer than 6 bytes left ends the
    // area quietly without marking damage.
    if (damaged || position > areaSize || areaSize - position < 6) return false;
    const u8* at = area + position;
    u16 id = u16(at[0] | at[1] << 8);
    u32 length = u32(at[2]) | u32(at[3]) << 8 | u32(at[4]) << 16 | u32(at[5]) << 24;
    // A length of 6 is an empty chunk; anything less cannot hold its own header.
    if (length < 6) {
        Log3D()("Damaged chunk 0x%X: a length of %u bytes is shorter than its header!", id, length);
        damaged = true;
        return false;
    }
    // Comparing with the bytes left, not position + length, keeps a huge length from wrapping the
    // sum.
    if (length > areaSize - position) {
        Log3D()("Damaged chunk 0x%X: its %u bytes run past the end of its parent!", id, length);
        damaged = true;
        return false;
    }
    chunkId = id;
    data = at + 6;
    dataLength = length - 6;
    offset = 0;
    // The position moves past the header and the data, so the next call lands on the following
    // sibling even if this chunk's data is never read.
    position += length;
    return true;
}

const u8* c3DSchunk::take(size_t count) {
    // Running short moves the offset to the chunk's end, so later reads in this chunk fail too.
    if (count > left()) {
        offset = dataLength;
        return nullptr;
    }
    const u8* at = data + offset;
    offset += count;
    return at;
}

bool c3DSchunk::readWord(u16& value) {
    const u8* at = take(2);
    if (!at) return false;
    value = u16(at[0] | at[1] << 8);
    return true;
}

bool c3DSchunk::readSignedWord(i32& value) {
    u16 word;
    if (!readWord(word)) return false;
    // The cast reinterprets the 16 bits as signed: 0xFFFF becomes -1.
    value = i16(word);
    return true;
}

bool c3DSchunk::readByte(u8& value) {
    const u8* at = take(1);
    if (!at) return false;
    value = at[0];
    return true;
}

bool c3DSchunk::readFloat(float& value) {
    u8 bytes[4];
    if (!readBytes(bytes, 4)) return false;
    // The bytes are put together little-endian and then copied bit for bit, so the float comes out
    // the same on any host byte order.
    u32 bits = u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24;
    std::memcpy(&value, &bits, 4);
    return true;
}

bool c3DSchunk::readBytes(void* to, size_t count) {
    const u8* at = take(count);
    if (!at) return false;
    // memcpy is not called for zero bytes, where to may be null.
    if (count) std::memcpy(to, at, count);
    return true;
}

bool c3DSchunk::skip(size_t count) { return take(count) != nullptr; }

bool c3DSchunk::readString(std::string& value) {
    // Unlike take, a failure here leaves the read offset where it was.
    if (left() == 0) return false;
    const u8* start = data + offset;
    const void* end = std::memchr(start, 0, left());
    if (!end) return false;
    size_t length = size_t(static_cast<const u8*>(end) - start);
    value.assign(reinterpret_cast<const char*>(start), length);
    // The terminator is consumed too: "ab" followed by a zero byte moves the offset by 3.
    offset += length + 1;
    return true;
}
