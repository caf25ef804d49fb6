// The chunk cursor of the 3DS loader: one per nesting level, over a whole file or over the
// data of a parent's current chunk. A chunk is a 16-bit ID and a 32-bit length that counts
// its 6-byte header, both little-endian, then its data; sub-chunks follow a chunk's own
// fields inside its data.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

class c3DSchunk {
public:
    // Reads the whole file through the file lookup; false when it cannot be read.
    bool openFile(const char* fileName);
    // The sub-chunks of parent's current chunk: its data from the read offset to its end.
    void openSub(const c3DSchunk& parent);
    // Makes the next chunk current; false at the end of the area and for a damaged chunk (a
    // length shorter than the header or running past the area), which failed() then tells.
    bool next();
    bool failed() const { return damaged; }

    u16 id() const { return chunkId; }
    size_t length() const { return dataLength; }  // data bytes of the current chunk
    size_t left() const { return dataLength - offset; }
    size_t fileSize() const { return file.size(); }

    // Each read fails without reading when fewer bytes are left in the current chunk, and
    // then moves the read offset to the chunk's end.
    bool readWord(u16& value);
    bool readSignedWord(i32& value);
    bool readByte(u8& value);
    bool readFloat(float& value);
    bool readBytes(void* to, size_t count);
    bool skip(size_t count);
    // A zero-terminated string; false when no terminator lies within the chunk.
    bool readString(std::string& value);

private:
    const u8* take(size_t count);

    std::vector<u8> file;  // the whole file, for the cursor that opened it
    const u8* area = nullptr;
    size_t areaSize = 0;
    size_t position = 0;  // of the next chunk in the area
    u16 chunkId = 0;
    const u8* data = nullptr;
    size_t dataLength = 0;
    size_t offset = 0;  // read offset in the current chunk's data
    bool damaged = false;
};
