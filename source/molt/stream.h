// Streams: the one way every file of the player is read, whether it lies on disk, inside
// an archive in place, or was decompressed into memory.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/types.h"

class TArchive;

// Open modes.
enum {
    kOpenRead = 1,
    kOpenWrite = 2,       // create or empty
    kOpenReadWrite = 3,   // created when missing
    kOpenReadAtEnd = 5,
    kOpenAppend = 6,
    kOpenAppendRead = 7,
};

// Abstract stream; every operation has a harmless default.
class TStream {
public:
    virtual ~TStream() = default;
    virtual void SetName(const char* name);
    virtual bool Open(int mode);
    virtual bool IsOpen();
    virtual void Close();
    virtual void Seek(int offset, int origin);  // origin 0 start, 1 current, 2 end
    virtual void Truncate();                     // cut at the current position
    virtual int Read(void* buffer, int size, int count);         // whole items read
    virtual int Write(const void* buffer, int size, int count);  // whole items written
    virtual u8 ReadByte();
    virtual u16 ReadWord();    // little-endian
    virtual u32 ReadDword();   // little-endian
    virtual bool Error();
    virtual int Tell();
    virtual int Size();
    virtual bool Eof();
    virtual bool Delete();
    virtual bool IsBuffered();

    u32 bufferSize = 0;  // size of the stream's own buffer, 0 when it buffers nothing
};

// Reads the whole of a stream just opened into `data`, for loaders that take a file in one
// piece. The caller names the most bytes it will take. False, with `data` empty and the
// reason in `error`, when the stream's size is unknown or above the limit, or when the
// stream delivers fewer bytes than its size.
bool ReadWholeStream(TStream& stream, size_t limit, std::vector<u8>& data, std::string& error);

// A disk file through the C runtime's buffered files.
class TFile : public TStream {
public:
    TFile() = default;
    ~TFile() override;
    void SetName(const char* name) override;
    bool Open(int mode) override;
    bool IsOpen() override;
    void Close() override;
    void Seek(int offset, int origin) override;
    void Truncate() override;
    int Read(void* buffer, int size, int count) override;
    int Write(const void* buffer, int size, int count) override;
    bool Error() override;
    int Tell() override;
    int Size() override;
    bool Eof() override;
    bool Delete() override;

private:
    bool isOpen = false;
    bool failed = false;
    std::FILE* file = nullptr;
    std::string name;
    bool hasName = false;
};

// Read-only buffering wrapper around another stream, which it owns.
class TBufferedStream : public TStream {
public:
    TBufferedStream(std::unique_ptr<TStream> source, u32 bufferSize);
    void SetName(const char* name) override;
    bool Open(int mode) override;
    bool IsOpen() override;
    void Close() override;
    void Seek(int offset, int origin) override;
    int Read(void* buffer, int size, int count) override;
    u8 ReadByte() override;
    u16 ReadWord() override;
    u32 ReadDword() override;
    bool Error() override;
    int Tell() override;
    int Size() override;
    bool Eof() override;
    bool Delete() override;
    bool IsBuffered() override;

private:
    void Refill();
    void TakeOverSource();

    std::unique_ptr<TStream> source;
    u32 filled = 0;
    u32 cursor = 0;
    u32 bufferStart = 0;
    u32 size = 0;
    std::vector<u8> buffer;
    bool shortRead = false;
};

// A fixed block of memory that the stream does not own; usable without Open.
class TMemFile : public TStream {
public:
    TMemFile(u8* data, i32 size, bool readOnly);
    bool Open(int mode) override;
    bool IsOpen() override;
    void Close() override;
    void Seek(int offset, int origin) override;
    void Truncate() override;
    int Read(void* buffer, int size, int count) override;
    int Write(const void* buffer, int size, int count) override;
    u8 ReadByte() override;
    u16 ReadWord() override;
    u32 ReadDword() override;
    bool Error() override;
    int Tell() override;
    int Size() override;
    bool Eof() override;
    bool Delete() override;

private:
    bool isOpen = false;
    bool failed = false;
    bool readOnly;
    u8* data;
    i32 size;
    i32 position = 0;
    bool shortIO = false;
};

// The whole content of another stream held in memory, optionally written back on close.
class TPrereadStream : public TStream {
public:
    TPrereadStream();
    explicit TPrereadStream(std::unique_ptr<TStream> source);
    ~TPrereadStream() override;
    void SetName(const char* name) override;
    bool Open(int mode) override;
    bool IsOpen() override;
    void Close() override;
    void Seek(int offset, int origin) override;
    void Truncate() override;
    int Read(void* buffer, int size, int count) override;
    int Write(const void* buffer, int size, int count) override;
    u8 ReadByte() override;
    u16 ReadWord() override;
    u32 ReadDword() override;
    bool Error() override;
    int Tell() override;
    int Size() override;
    bool Eof() override;
    bool Delete() override;

protected:
    // Makes the stream an open, read-only view of a block it now owns.
    void OpenOnBlock(std::vector<u8> block);

    std::unique_ptr<TStream> source;
    bool isOpen = false;
    bool failed = false;
    bool writeBack = false;
    std::vector<u8> data;
    i32 position = 0;
    bool shortIO = false;
};

// One archive member, decompressed into memory by its archive when opened.
class TArcFile : public TPrereadStream {
public:
    explicit TArcFile(TArchive* archive);
    void SetName(const char* name) override;
    bool Open(int mode) override;

private:
    TArchive* archive;  // not owned; must outlive the stream
    std::string name;
};

// A byte range of another stream, read in place without moving the source's position.
class TStreamWindow : public TStream {
public:
    TStreamWindow(TStream* source, i32 first, i32 last);
    bool Open(int mode) override;
    bool IsOpen() override;
    void Seek(int offset, int origin) override;
    int Read(void* buffer, int size, int count) override;
    bool Error() override;
    int Tell() override;
    int Size() override;
    bool Eof() override;
    bool IsBuffered() override;

private:
    TStream* source;  // not owned
    i32 first;
    i32 last;
    i32 length;
    i32 position = 0;
    bool ended = false;
};
