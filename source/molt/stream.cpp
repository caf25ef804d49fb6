/*
 * Implements the stream family: a base TStream whose defaults open nothing and report an error, a
 * stdio file, a read-ahead buffer over another stream, a fixed memory block, a stream that holds
 * the whole content in memory and writes it back on close, an archive member loaded into that same
 * in-memory form, and a byte-range window onto another stream. The wrappers own their source
 * through unique_ptr, except TStreamWindow, which keeps a raw pointer that must outlive it. Every
 * multi-byte read is little-endian, and every read and write checks its size and count through
 * RequestBytes first.
 */
#include "molt/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "molt/archive.h"

// ---------------------------------------------------------------------------------------
// TStream: harmless defaults

void TStream::SetName(const char*) {}
// A plain TStream opens nothing, transfers no bytes, has size 0 and always reports both Error and
// Eof.
bool TStream::Open(int) { return false; }
bool TStream::IsOpen() { return false; }
void TStream::Close() {}
void TStream::Seek(int, int) {}
void TStream::Truncate() {}
int TStream::Read(void*, int, int) { return 0; }
int TStream::Write(const void*, int, int) { return 0; }
bool TStream::Error() { return true; }
int TStream::Tell() { return 0; }
int TStream::Size() { return 0; }
bool TStream::Eof() { return true; }
bool TStream::Delete() { return false; }
// The memory-based streams set bufferSize to 1, so they count as buffered here too.
bool TStream::IsBuffered() { return bufferSize != 0; }

// On a short read the zero-initialised byte comes back, so callers must check Error or Eof to tell
// a real 0 from a failure.
u8 TStream::ReadByte() {
    u8 b = 0;
    Read(&b, 1, 1);
    return b;
}

u16 TStream::ReadWord() {
    u8 b[2] = {0, 0};
    Read(b, 2, 1);
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return u16(b[0] | b[1] << 8);
}

u32 TStream::ReadDword() {
    u8 b[4] = {0, 0, 0, 0};
    Read(b, 4, 1);
    return u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
}

// Byte count of a read or write request, or -1 when it is empty, negative or too large.
static i32 RequestBytes(int size, int count) {
    // The product is computed in long long so it cannot overflow: a size of 4 and a count of
    // 0x20000000 give 2^31, which exceeds INT32_MAX and yields -1.
    if (size <= 0 || count <= 0) return -1;
    long long total = (long long)size * count;
    return total > INT32_MAX ? -1 : i32(total);
}

// Reads Size() bytes from the stream's current position, so a stream that is not at its start
// comes up short and fails. The error texts are worded to follow a description of the stream; on
// any failure data is left empty.
bool ReadWholeStream(TStream& stream, size_t limit, std::vector<u8>& data, std::string& error) {
    data.clear();
    const int size = stream.Size();
    if (size < 0) {
        error = "its size is unknown";
        return false;
    }
    if (size_t(size) > limit) {
        error = "its " + std::to_string(size) + " bytes are more than the " + std::to_string(limit) + " it may have";
        return false;
    }
    data.resize(size_t(size));
    // An empty stream succeeds without any read call.
    const int got = size == 0 ? 0 : stream.Read(data.data(), 1, size);
    if (got != size) {
        // The clamp keeps the message from showing a negative count.
        error = "only " + std::to_string(std::max(got, 0)) + " of its " + std::to_string(size) + " bytes could be read";
        data.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// TFile

TFile::~TFile() { Close(); }

void TFile::SetName(const char* newName) {
    // hasName tells a null name, which blocks Open and Delete, from an empty one.
    hasName = newName != nullptr;
    name = newName ? newName : "";
}

bool TFile::Open(int mode) {
    Close();
    if (!hasName) return false;
    const char* cmode = nullptr;
    switch (mode) {
        case kOpenRead: case kOpenReadAtEnd: cmode = "rb"; break;
        case kOpenWrite: cmode = "wb"; break;
        case kOpenReadWrite: cmode = "r+b"; break;
        case kOpenAppend: cmode = "ab"; break;
        case kOpenAppendRead: cmode = "a+b"; break;
        default: return false;
    }
    // The C library opens a directory for reading; a directory is never a file here.
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) return false;
    file = std::fopen(name.c_str(), cmode);
    // "r+b" fails on a missing file; read-write then creates it with "w+b", which is only reached
    // after that failure, so no existing content is truncated.
    if (!file && mode == kOpenReadWrite) file = std::fopen(name.c_str(), "w+b");
    isOpen = file && !std::ferror(file);
    failed = !isOpen;
    // Origin 2 maps to SEEK_END, so read-at-end starts positioned after the last byte.
    if (isOpen && mode == kOpenReadAtEnd) Seek(0, 2);
    return isOpen;
}

bool TFile::IsOpen() { return isOpen; }

void TFile::Close() {
    if (file) std::fclose(file);
    file = nullptr;
    isOpen = false;
}

void TFile::Seek(int offset, int origin) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // Any origin outside 0 to 2 sets failed; failed stays set until the next Open.
    if (!isOpen || origin < 0 || origin > 2 || std::fseek(file, offset, whence[origin]) != 0) failed = true;
}

void TFile::Truncate() {
    if (!isOpen) return;
    // The cut is made at the current position; flushing first makes buffered writes land before
    // the file is resized through its path.
    long position = std::ftell(file);
    if (position < 0) return;
    std::fflush(file);
    std::error_code ec;
    std::filesystem::resize_file(name, std::uintmax_t(position), ec);
    if (ec) failed = true;
}

int TFile::Read(void* buffer, int size, int count) {
    if (!isOpen) {
        failed = true;
        return 0;
    }
    // An empty or oversized request returns 0 without setting failed.
    if (RequestBytes(size, count) < 0) return 0;
    return int(std::fread(buffer, size_t(size), size_t(count), file));
}

int TFile::Write(const void* buffer, int size, int count) {
    if (!isOpen) {
        failed = true;
        return 0;
    }
    if (RequestBytes(size, count) < 0) return 0;
    return int(std::fwrite(buffer, size_t(size), size_t(count), file));
}

bool TFile::Error() {
    // ferror is consulted only while the file is open; once set, failed stays set.
    if (!failed && isOpen) failed = std::ferror(file) != 0;
    return failed;
}

int TFile::Tell() {
    if (!isOpen) {
        failed = true;
        return -1;
    }
    return int(std::ftell(file));
}

int TFile::Size() {
    if (!isOpen) {
        failed = true;
        return -1;
    }
    // Saves the position, measures by seeking to the end, then seeks back. Sizes beyond int, and
    // ftell failures, give -1.
    long position = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return size > INT32_MAX ? -1 : int(size);
}

bool TFile::Eof() {
    if (!isOpen) {
        failed = true;
        return true;
    }
    return std::feof(file) != 0;
}

bool TFile::Delete() {
    if (!hasName) {
        failed = true;
        return false;
    }
    // The file is closed first so the remove call does not act on a file this object still holds
    // open.
    Close();
    return std::remove(name.c_str()) == 0;
}

// ---------------------------------------------------------------------------------------
// TBufferedStream

TBufferedStream::TBufferedStream(std::unique_ptr<TStream> src, u32 capacity)
    : source(src ? std::move(src) : std::make_unique<TStream>()) {
    // A capacity of 0 becomes 1024, and a null source becomes a default TStream, which never
    // opens.
    bufferSize = capacity ? capacity : 1024;
    buffer.resize(bufferSize);
    // A source that is already open is taken over at its current position.
    if (source->IsOpen()) TakeOverSource();
}

void TBufferedStream::TakeOverSource() {
    filled = cursor = 0;
    // bufferStart is the source offset of buffer[0], so Tell is bufferStart + cursor. The size is
    // captured once here and is not updated later.
    bufferStart = u32(source->Tell());
    size = u32(source->Size());
    shortRead = false;
}

void TBufferedStream::SetName(const char* name) { source->SetName(name); }
bool TBufferedStream::IsOpen() { return source->IsOpen(); }
bool TBufferedStream::Error() { return source->Error(); }
bool TBufferedStream::Delete() { return source->Delete(); }
bool TBufferedStream::IsBuffered() { return true; }
int TBufferedStream::Tell() { return int(bufferStart + cursor); }
int TBufferedStream::Size() { return int(size); }
// Only a read that came up short sets this; reaching the last byte exactly does not.
bool TBufferedStream::Eof() { return shortRead; }

bool TBufferedStream::Open(int mode) {
    Close();
    // Only plain reading is buffered; every other mode fails.
    if (mode != kOpenRead || !source->Open(mode)) return false;
    TakeOverSource();
    return true;
}

void TBufferedStream::Close() {
    source->Close();
    filled = cursor = 0;
}

void TBufferedStream::Seek(int offset, int origin) {
    source->Seek(offset, origin);
    // Seeking discards the buffer, so the next read refills from the new source position.
    filled = cursor = 0;
    bufferStart = u32(source->Tell());
}

void TBufferedStream::Refill() {
    // A refill happens only once the buffer is used up. The source position is recorded before the
    // read: with the source at 2048 and a capacity of 1024, bufferStart becomes 2048 and filled
    // becomes at most 1024.
    if (cursor < filled) return;
    bufferStart = u32(source->Tell());
    int got = source->Read(buffer.data(), 1, int(bufferSize));
    filled = got > 0 ? u32(got) : 0;
    cursor = 0;
}

int TBufferedStream::Read(void* out, int size_, int count) {
    i32 wanted = RequestBytes(size_, count);
    if (wanted < 0) return 0;
    u8* dest = static_cast<u8*>(out);
    i32 copied = 0;
    while (copied < wanted) {
        Refill();
        u32 available = filled - cursor;
        // Nothing available right after a refill means the source has no more bytes.
        if (available == 0) break;
        u32 n = std::min<u32>(available, u32(wanted - copied));
        std::memcpy(dest + copied, buffer.data() + cursor, n);
        cursor += n;
        copied += i32(n);
    }
    if (copied < wanted) shortRead = true;
    // Whole items are counted, but partial bytes stay consumed: a size of 4, a count of 3 and 10
    // bytes copied return 2 with the cursor 10 bytes further on.
    return copied / size_;
}

u8 TBufferedStream::ReadByte() {
    Refill();
    if (cursor >= filled) {
        shortRead = true;
        return 0;
    }
    return buffer[cursor++];
}

u16 TBufferedStream::ReadWord() {
    // The first byte is kept in a variable because C++ leaves the order of the two operand calls
    // of | unspecified.
    u16 first = ReadByte();
    return u16(first | ReadByte() << 8);
}

u32 TBufferedStream::ReadDword() {
    u32 first = ReadWord();
    return first | u32(ReadWord()) << 16;
}

// ---------------------------------------------------------------------------------------
// Shared by the memory streams: seeking within a block of known size.

static bool MemSeekTarget(i32 position, i32 size, int offset, int origin, long long& target) {
    // Origins 0, 1 and 2 are absolute, relative and from the end; the sum is made in long long so
    // an offset cannot overflow it. Any other origin returns false.
    switch (origin) {
        case 0: target = offset; return true;
        case 1: target = (long long)position + offset; return true;
        case 2: target = (long long)size + offset; return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------------------
// TMemFile

TMemFile::TMemFile(u8* block, i32 blockSize, bool ro)
    : readOnly(ro), data(block), size(block && blockSize > 0 ? blockSize : 0) {
    // size is 0 when the block is null or blockSize is not positive.
    bufferSize = 1;
}

bool TMemFile::Open(int mode) {
    if (isOpen) Close();
    // Reading starts at 0. Any other mode fails on a read-only block and otherwise starts at the
    // end; Write never grows the block, so a write there only lands after a seek back.
    if (mode == kOpenRead) {
        isOpen = true;
        position = 0;
    } else {
        isOpen = !readOnly;
        if (isOpen) position = size;
    }
    failed = !isOpen;
    shortIO = false;
    return isOpen;
}

bool TMemFile::IsOpen() { return isOpen; }

void TMemFile::Close() {
    failed = false;
    isOpen = false;
    position = 0;
}

void TMemFile::Seek(int offset, int origin) {
    long long target;
    if (!MemSeekTarget(position, size, offset, origin, target)) {
        failed = true;
    } else if (target < 0) {
        position = 0;
        failed = true;
    } else if (target > size) {
        failed = true;
    } else {
        position = i32(target);
    }
}

void TMemFile::Truncate() {
    // Only the logical size shrinks; the block itself is untouched and cannot be grown.
    if (isOpen) size = position;
}

int TMemFile::Read(void* buffer, int itemSize, int count) {
    i32 wanted = RequestBytes(itemSize, count);
    if (wanted < 0) return 0;
    // Read and Write do not check isOpen; they copy at most the bytes left before size.
    i32 n = std::min(wanted, size - position);
    if (n > 0) std::memcpy(buffer, data + position, size_t(n));
    position += n;
    if (n < wanted) shortIO = true;
    return n / itemSize;
}

int TMemFile::Write(const void* buffer, int itemSize, int count) {
    if (readOnly) return 0;
    i32 wanted = RequestBytes(itemSize, count);
    if (wanted < 0) return 0;
    i32 n = std::min(wanted, size - position);
    if (n > 0) std::memcpy(data + position, buffer, size_t(n));
    position += n;
    if (n < wanted) shortIO = true;
    return n / itemSize;
}

u8 TMemFile::ReadByte() {
    // Past the end ReadByte sets failed, whereas Read and Write set only shortIO.
    if (position >= size) {
        failed = true;
        return 0;
    }
    return data[position++];
}

u16 TMemFile::ReadWord() {
    u16 first = ReadByte();
    return u16(first | ReadByte() << 8);
}

u32 TMemFile::ReadDword() {
    u32 first = ReadWord();
    return first | u32(ReadWord()) << 16;
}

bool TMemFile::Error() { return failed; }
int TMemFile::Tell() { return position; }
int TMemFile::Size() { return size; }
// Set only by a short Read or Write.
bool TMemFile::Eof() { return shortIO; }
bool TMemFile::Delete() { return false; }

// ---------------------------------------------------------------------------------------
// TPrereadStream

TPrereadStream::TPrereadStream() { bufferSize = 1; }

TPrereadStream::TPrereadStream(std::unique_ptr<TStream> src) : source(std::move(src)) { bufferSize = 1; }

TPrereadStream::~TPrereadStream() { Close(); }

void TPrereadStream::SetName(const char* name) {
    if (source) source->SetName(name);
}

bool TPrereadStream::Open(int mode) {
    if (isOpen) Close();
    bool load;
    // Read modes only load, write starts empty and writes back, and the read-write and append
    // modes do both.
    switch (mode) {
        case kOpenRead: case kOpenReadAtEnd: load = true; writeBack = false; break;
        case kOpenWrite: load = false; writeBack = true; break;
        case kOpenReadWrite: case kOpenAppendRead: case kOpenAppend: load = true; writeBack = true; break;
        default: return false;
    }
    data.clear();
    if (load && source) {
        // The source is opened only to load the content and is closed right after; the content
        // then lives in data until Close.
        if (!source->Open(kOpenRead)) {
            writeBack = false;
            return false;
        }
        int size = source->Size();
        if (size < 0 || source->Error()) {
            source->Close();
            writeBack = false;
            return false;
        }
        data.resize(size_t(size));
        // The content is read as one item of size bytes, so a partial read counts as 0 items and
        // fails.
        bool ok = size == 0 || (source->Read(data.data(), size, 1) == 1 && !source->Error());
        source->Close();
        if (!ok) {
            data.clear();
            failed = true;
            isOpen = false;
            writeBack = false;
            return false;
        }
    }
    isOpen = true;
    failed = false;
    shortIO = false;
    // Only append starts at the end; read-at-end starts at 0 here.
    position = mode == kOpenAppend ? i32(data.size()) : 0;
    return true;
}

// The block becomes the whole content and is read-only: writeBack is off and the source is not
// touched.
void TPrereadStream::OpenOnBlock(std::vector<u8> block) {
    data = std::move(block);
    isOpen = true;
    failed = false;
    writeBack = false;
    shortIO = false;
    position = 0;
}

bool TPrereadStream::IsOpen() { return isOpen; }

void TPrereadStream::Close() {
    // failed is reset first, so Error after Close reports only the outcome of the write-back.
    failed = false;
    if (isOpen && writeBack && source) {
        bool ok = source->Open(kOpenWrite);
        // The source is reopened for writing, which replaces its content; with empty data the
        // write is skipped, leaving an empty source.
        if (ok && !data.empty()) ok = source->Write(data.data(), int(data.size()), 1) == 1;
        if (!ok) failed = true;
        source->Close();
    }
    writeBack = false;
    isOpen = false;
    position = 0;
    data.clear();
    data.shrink_to_fit();
}

void TPrereadStream::Seek(int offset, int origin) {
    long long target;
    i32 size = i32(data.size());
    if (!MemSeekTarget(position, size, offset, origin, target)) {
        failed = true;
    } else if (target < 0) {
        position = 0;
        failed = true;
    } else if (target > size) {
        if (!writeBack || target > INT32_MAX) {
            failed = true;
            return;
        }
        // Seeking past the end zero-fills the gap, but only while writing back is allowed.
        data.resize(size_t(target), 0);
        position = i32(target);
    } else {
        position = i32(target);
    }
}

void TPrereadStream::Truncate() {
    if (isOpen && writeBack) data.resize(size_t(position));
}

int TPrereadStream::Read(void* buffer, int itemSize, int count) {
    i32 wanted = RequestBytes(itemSize, count);
    if (wanted < 0) return 0;
    i32 n = std::min(wanted, i32(data.size()) - position);
    if (n > 0) std::memcpy(buffer, data.data() + position, size_t(n));
    position += n;
    if (n < wanted) shortIO = true;
    return n / itemSize;
}

int TPrereadStream::Write(const void* buffer, int itemSize, int count) {
    if (!writeBack) {
        failed = true;
        return 0;
    }
    i32 wanted = RequestBytes(itemSize, count);
    // position + wanted is checked in long long so the int cannot overflow; data grows as needed
    // and the full count is reported.
    if (wanted < 0 || (long long)position + wanted > INT32_MAX) return 0;
    if (size_t(position + wanted) > data.size()) data.resize(size_t(position + wanted));
    std::memcpy(data.data() + position, buffer, size_t(wanted));
    position += wanted;
    return count;
}

u8 TPrereadStream::ReadByte() {
    if (size_t(position) >= data.size()) {
        failed = true;
        return 0;
    }
    return data[size_t(position++)];
}

u16 TPrereadStream::ReadWord() {
    u16 first = ReadByte();
    return u16(first | ReadByte() << 8);
}

u32 TPrereadStream::ReadDword() {
    u32 first = ReadWord();
    return first | u32(ReadWord()) << 16;
}

bool TPrereadStream::Error() { return failed; }
int TPrereadStream::Tell() { return position; }
int TPrereadStream::Size() { return i32(data.size()); }
bool TPrereadStream::Eof() { return shortIO; }

bool TPrereadStream::Delete() {
    // Close may write the content back before the source is deleted.
    if (isOpen) Close();
    return source ? source->Delete() : false;
}

// ---------------------------------------------------------------------------------------
// TArcFile

TArcFile::TArcFile(TArchive* arc) : archive(arc) {}

void TArcFile::SetName(const char* memberName) { name = memberName ? memberName : ""; }

bool TArcFile::Open(int mode) {
    if (isOpen) Close();
    if (mode != kOpenRead || !archive) return false;
    std::vector<u8> block;
    // The member is loaded whole with an empty progress callback.
    if (!archive->Load(name.c_str(), block, {})) {
        failed = true;
        return false;
    }
    // From here on the member is served from memory through the read-only in-memory stream.
    OpenOnBlock(std::move(block));
    return true;
}

// ---------------------------------------------------------------------------------------
// TStreamWindow

TStreamWindow::TStreamWindow(TStream* src, i32 firstByte, i32 lastByte)
    : source(src), first(firstByte), last(lastByte),
      length(i32(std::clamp<long long>((long long)lastByte - firstByte + 1, 0, INT32_MAX))) {}

bool TStreamWindow::Open(int) {
    // The source is not opened here: this succeeds only if it is already open. The length was
    // clamped in the constructor: first 100 and last 199 give 100, and last below first gives 0.
    position = 0;
    ended = false;
    return source->IsOpen();
}

bool TStreamWindow::IsOpen() { return source->IsOpen(); }

void TStreamWindow::Seek(int offset, int origin) {
    long long target;
    switch (origin) {
        case 0: target = offset; break;
        case 1: target = (long long)position + offset; break;
        case 2: target = (long long)length + offset; break;
        default: return;
    }
    // A negative position is accepted; reads then deliver nothing until it is moved back.
    if (target > length || target < INT32_MIN) return;
    position = i32(target);
}

int TStreamWindow::Read(void* buffer, int size, int count) {
    if (!source->IsOpen() || size <= 0) return 0;
    i32 wanted = RequestBytes(size, count);
    if (wanted < 0 || position < 0) return 0;
    // The source position is saved and restored so window reads do not disturb other readers of
    // the same source.
    int remembered = source->Tell();
    i32 n = std::min(wanted, length - position);
    i32 got = 0;
    if (n > 0) {
        // With first at 100 and position at 10, reading starts at source offset 110 and takes at
        // most length - position bytes.
        long long start = (long long)first + position;
        source->Seek(int(start), 0);
        // A window that reaches past its source must not read from wherever the failed
        // seek left the source.
        if (start <= INT32_MAX && source->Tell() == start) got = source->Read(buffer, 1, n);
        source->Seek(remembered, 0);
        position += got;
    }
    // ended is set on a short read, but Eof uses only the position.
    if (got < wanted) ended = true;
    return got / size;
}

bool TStreamWindow::Error() { return source->Error(); }
int TStreamWindow::Tell() { return source->IsOpen() ? position : -1; }
int TStreamWindow::Size() { return source->IsOpen() ? length : -1; }
// True once the position reaches the window's length, whatever the source holds.
bool TStreamWindow::Eof() { return position >= length; }
bool TStreamWindow::IsBuffered() { return source->IsBuffered(); }
