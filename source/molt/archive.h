// Archives of the player's own format: DERIriv data files and the DERIriv/EXE trailer of
// an executable. Both only read.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "molt/decompress.h"
#include "molt/stream.h"

// State of an enumeration; owned by the caller.
struct FindRecord {
    std::string name;     // current member
    i32 size = 0;         // its unpacked size
    std::string pattern;
    i32 cursor = 0;       // index of the next directory entry
};

// Wildcard match of an archive member name against a pattern ("*", "?", directories).
bool MatchWildcard(std::string_view name, std::string_view pattern);

class TArchive {
public:
    virtual bool NextEntry(FindRecord* record);
    virtual void EndEntries(FindRecord* record);
    virtual ~TArchive() = default;
    virtual void SetName(const char* name);
    virtual bool Open(int mode);
    virtual bool IsOpen();
    virtual void Close();
    virtual bool FindFirst(FindRecord* record, const char* pattern);
    virtual bool FindNext(FindRecord* record);
    virtual void FindClose(FindRecord* record);
    // The whole member, decompressed; false (and data empty) when it cannot be delivered.
    virtual bool Load(const char* name, std::vector<u8>& data, const DecompressProgress& progress);
    // A stream over the member, or null. Stored members may be read in place.
    virtual std::unique_ptr<TStream> OpenFile(const char* name, bool preload);
};

// Compression methods of DERIriv members.
enum {
    kMethodStored = 0,
    kMethodShrunk = 1,
    kMethodReduced1 = 2,
    kMethodReduced4 = 5,
    kMethodImploded1 = 6,
    kMethodImploded4 = 9,
    kMethodDeflated = 10,
    kMethodLzhuf = 11,
};

inline constexpr char kDERIrivMagic[8] = {'D', 'E', 'R', 'I', 'r', 'i', 'v', 0x1A};
inline constexpr char kDERIrivEXEMagic[12] = {'D', 'E', 'R', 'I', 'r', 'i', 'v', '/', 'E', 'X', 'E', 0x1A};
inline constexpr int kDERIrivHeaderSize = 16;
inline constexpr int kDERIrivRecordSize = 33;
inline constexpr int kDERIrivEXEEntrySize = 64;
inline constexpr int kDERIrivEXENameSize = 56;

struct DERIrivEntry {
    u32 unpackedSize = 0;
    u32 storedSize = 0;
    u32 method = 0;
    u32 dataOffset = 0;
    bool chunked = false;
    u8 attributes = 0;
    u32 storedCrc = 0;
    u32 unpackedCrc = 0;
    std::string name;
    u16 tag = 0;
    std::vector<u8> extra;
};

class TDERIriv : public TArchive {
public:
    explicit TDERIriv(std::unique_ptr<TStream> source);
    ~TDERIriv() override;
    bool NextEntry(FindRecord* record) override;
    void EndEntries(FindRecord* record) override;
    void SetName(const char* name) override;
    bool Open(int mode) override;
    bool IsOpen() override;
    void Close() override;
    bool Load(const char* name, std::vector<u8>& data, const DecompressProgress& progress) override;
    std::unique_ptr<TStream> OpenFile(const char* name, bool preload) override;

    const std::vector<DERIrivEntry>& Entries() const { return entries; }

private:
    bool ReadDirectory();
    // False (after telling why) when the entry's sizes do not fit the archive or its method.
    bool CheckMember(const DERIrivEntry& entry);
    // Null, or why the stored bytes could not be read.
    const char* ReadStored(const DERIrivEntry& entry, std::vector<u8>& stored);

    std::string name;  // for messages; empty when the archive was given no name
    std::unique_ptr<TStream> source;
    bool isOpen = false;
    std::vector<DERIrivEntry> entries;
    i32 count = 0;
};

struct DERIrivEXEEntry {
    u32 offset = 0;
    u32 size = 0;
    std::string name;
};

class TDERIrivEXE : public TArchive {
public:
    explicit TDERIrivEXE(std::unique_ptr<TStream> source);
    ~TDERIrivEXE() override;
    bool NextEntry(FindRecord* record) override;
    void EndEntries(FindRecord* record) override;
    void SetName(const char* name) override;
    bool Open(int mode) override;
    bool IsOpen() override;
    void Close() override;
    bool Load(const char* name, std::vector<u8>& data, const DecompressProgress& progress) override;
    std::unique_ptr<TStream> OpenFile(const char* name, bool preload) override;

private:
    bool ReadTrailer();

    std::string name;  // for messages; empty when the archive was given no name
    std::unique_ptr<TStream> source;
    bool isOpen = false;
    std::vector<DERIrivEXEEntry> entries;
    i32 count = 0;
};
