#include "molt/archive.h"

#include <cstring>

#include "base/crc32.h"
#include "base/strutil.h"

static u32 LoadU32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
static u16 LoadU16(const u8* p) { return u16(p[0] | p[1] << 8); }

// Reads exactly `length` bytes at `offset`; false on a seek past the end or a short read.
static bool ReadAt(TStream& stream, u32 offset, void* buffer, u32 length, u32 streamSize) {
    if (offset > streamSize || length > streamSize - offset) return false;
    stream.Seek(int(offset), 0);
    return length == 0 || stream.Read(buffer, int(length), 1) == 1;
}

// Size of an open source as unsigned, 0 when unknown.
static u32 SourceSize(TStream& stream) {
    int size = stream.Size();
    return size > 0 ? u32(size) : 0;
}

// ---------------------------------------------------------------------------------------
// Wildcard matching

static void SplitDirectory(std::string_view path, std::string_view& dir, std::string_view& base) {
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string_view::npos) {
        dir = {};
        base = path;
    } else {
        dir = path.substr(0, slash);
        base = path.substr(slash + 1);
    }
}

// Index where the extension begins (after the last '.'), or the length when there is none.
static size_t ExtensionStart(std::string_view base) {
    size_t dot = base.rfind('.');
    return dot == std::string_view::npos ? base.size() : dot + 1;
}

bool MatchWildcard(std::string_view name, std::string_view pattern) {
    std::string_view nameDir, nameBase, patternDir, patternBase;
    SplitDirectory(name, nameDir, nameBase);
    bool patternHasDir = pattern.find_first_of("\\/") != std::string_view::npos;
    SplitDirectory(pattern, patternDir, patternBase);
    if (patternHasDir && !StrIEq(nameDir, patternDir)) return false;

    size_t nameExt = ExtensionStart(nameBase), patternExt = ExtensionStart(patternBase);
    bool patternExtEmpty = patternExt >= patternBase.size();
    size_t n = 0, p = 0;
    while (n < nameBase.size() && p < patternBase.size()) {
        char pc = patternBase[p];
        if (pc == '*') {
            if (p >= patternExt || patternExtEmpty) return true;
            n = nameExt;
            p = patternExt;
            continue;
        }
        if (pc == '?') {
            if (nameBase[n] == '.') return false;
        } else if (AsciiLower(pc) != AsciiLower(nameBase[n])) {
            return false;
        }
        n++;
        p++;
    }
    return p >= patternBase.size();
}

// ---------------------------------------------------------------------------------------
// TArchive: base behaviour and the enumeration shared by every archive

bool TArchive::NextEntry(FindRecord*) { return false; }
void TArchive::EndEntries(FindRecord*) {}
void TArchive::SetName(const char*) {}
bool TArchive::Open(int) { return false; }
bool TArchive::IsOpen() { return false; }
void TArchive::Close() {}

bool TArchive::Load(const char*, std::vector<u8>& data, const DecompressProgress&) {
    data.clear();
    return false;
}

std::unique_ptr<TStream> TArchive::OpenFile(const char* name, bool) {
    auto file = std::make_unique<TArcFile>(this);
    file->SetName(name);
    if (!file->Open(kOpenRead)) return nullptr;
    return file;
}

bool TArchive::FindFirst(FindRecord* record, const char* pattern) {
    record->pattern = pattern ? pattern : "";
    record->name.clear();
    record->size = 0;
    record->cursor = 0;
    return FindNext(record);
}

bool TArchive::FindNext(FindRecord* record) {
    while (NextEntry(record)) {
        if (MatchWildcard(record->name, record->pattern)) return true;
    }
    return false;
}

void TArchive::FindClose(FindRecord* record) {
    record->name.clear();
    record->pattern.clear();
    EndEntries(record);
}

// Finds the member by name, ignoring ASCII case; the first of equal names wins.
template <typename Entry>
static const Entry* FindEntry(const std::vector<Entry>& entries, const char* name) {
    if (!name) return nullptr;
    for (const Entry& entry : entries)
        if (StrIEq(entry.name, name)) return &entry;
    return nullptr;
}

// A window over [offset, offset + size) of the source, when that range fits a stream.
static std::unique_ptr<TStream> MakeWindow(TStream* source, u32 offset, u32 size) {
    if (u64(offset) + size > u64(INT32_MAX)) return nullptr;
    return std::make_unique<TStreamWindow>(source, i32(offset), i32(offset + size) - 1);
}

// ---------------------------------------------------------------------------------------
// TDERIriv

TDERIriv::TDERIriv(std::unique_ptr<TStream> src) : source(src ? std::move(src) : std::make_unique<TStream>()) {}

TDERIriv::~TDERIriv() { Close(); }

void TDERIriv::SetName(const char* name) { source->SetName(name); }
bool TDERIriv::IsOpen() { return isOpen; }

void TDERIriv::Close() {
    entries.clear();
    count = 0;
    isOpen = false;
    source->Close();
}

bool TDERIriv::Open(int) {
    Close();
    if (!source->Open(kOpenRead)) return false;
    if (!ReadDirectory()) {
        entries.clear();
        count = 0;
        source->Close();
        return false;
    }
    isOpen = true;
    return true;
}

bool TDERIriv::ReadDirectory() {
    const u32 fileSize = SourceSize(*source);
    u8 header[kDERIrivHeaderSize];
    if (!ReadAt(*source, 0, header, sizeof header, fileSize)) return false;
    if (std::memcmp(header, kDERIrivMagic, sizeof kDERIrivMagic) != 0) return false;
    u32 declared = LoadU32(header + 8);
    // Every record takes at least its fixed part in the file, so a larger count is a lie
    // that must not turn into a huge allocation.
    if (declared > fileSize / kDERIrivRecordSize) return false;
    count = i32(declared);
    entries.reserve(declared);

    u32 block = LoadU32(header + 12);
    // Each block header takes 8 bytes of the file; more blocks than that means a loop.
    u32 blocksLeft = fileSize / 8 + 1;
    while (count != 0 && block != 0) {
        if (blocksLeft-- == 0) return false;
        u8 blockHeader[8];
        if (!ReadAt(*source, block, blockHeader, 8, fileSize)) return false;
        u32 records = LoadU32(blockHeader);
        u32 next = LoadU32(blockHeader + 4);
        u32 position = block + 8;
        for (u32 i = 0; i < records; i++) {
            if (entries.size() == declared) return false;
            u8 raw[kDERIrivRecordSize];
            if (!ReadAt(*source, position, raw, sizeof raw, fileSize)) return false;
            DERIrivEntry entry;
            entry.unpackedSize = LoadU32(raw);
            entry.storedSize = LoadU32(raw + 4);
            entry.method = LoadU32(raw + 8);
            entry.dataOffset = LoadU32(raw + 12);
            entry.chunked = (raw[16] & 0x80) != 0;
            entry.attributes = raw[16] & 0x7F;
            entry.storedCrc = LoadU32(raw + 17);
            entry.unpackedCrc = LoadU32(raw + 21);
            entry.tag = LoadU16(raw + 25);
            i16 nameLength = i16(LoadU16(raw + 27));
            u32 extraLength = LoadU32(raw + 29);
            if (nameLength < 0) return false;
            position += kDERIrivRecordSize;
            entry.name.assign(size_t(nameLength), '\0');
            if (!ReadAt(*source, position, entry.name.data(), u32(nameLength), fileSize)) return false;
            // A name ends at its first zero byte, as a C string would.
            entry.name.resize(std::strlen(entry.name.c_str()));
            position += u32(nameLength);
            if (extraLength > fileSize) return false;
            entry.extra.resize(extraLength);
            if (!ReadAt(*source, position, entry.extra.data(), extraLength, fileSize)) return false;
            position += extraLength;
            entries.push_back(std::move(entry));
        }
        block = next;
    }
    return entries.size() == declared;
}

bool TDERIriv::NextEntry(FindRecord* record) {
    if (record->cursor < 0 || size_t(record->cursor) >= entries.size()) return false;
    const DERIrivEntry& entry = entries[size_t(record->cursor++)];
    record->name = entry.name;
    record->size = i32(entry.unpackedSize);
    return true;
}

void TDERIriv::EndEntries(FindRecord* record) { record->cursor = 0; }

bool TDERIriv::ReadStored(const DERIrivEntry& entry, std::vector<u8>& stored) {
    const u32 fileSize = SourceSize(*source);
    if (entry.storedSize > fileSize) return false;
    stored.resize(entry.storedSize);
    if (!entry.chunked) return ReadAt(*source, entry.dataOffset, stored.data(), entry.storedSize, fileSize);

    u32 total = 0, chunk = entry.dataOffset;
    u32 chunksLeft = fileSize / 8 + 1;
    while (chunk != 0) {
        if (chunksLeft-- == 0) return false;
        u8 chunkHeader[8];
        if (!ReadAt(*source, chunk, chunkHeader, 8, fileSize)) return false;
        u32 length = LoadU32(chunkHeader);
        if (length > entry.storedSize - total) return false;
        if (!ReadAt(*source, chunk + 8, stored.data() + total, length, fileSize)) return false;
        total += length;
        chunk = LoadU32(chunkHeader + 4);
    }
    return total == entry.storedSize;
}

// Largest expansion any of the methods can reach; an unpacked size beyond it cannot come
// from the stored bytes and is refused before allocating.
static constexpr u64 kMaxExpansion = 1100;

bool TDERIriv::Load(const char* name, std::vector<u8>& data, const DecompressProgress& progress) {
    data.clear();
    if (!isOpen) return false;
    const DERIrivEntry* entry = FindEntry(entries, name);
    if (!entry) return false;
    if (entry->unpackedSize > u32(INT32_MAX) ||
        (entry->method != kMethodStored && entry->unpackedSize > u64(entry->storedSize) * kMaxExpansion + 1024))
        return false;

    std::vector<u8> stored;
    if (!ReadStored(*entry, stored)) return false;

    std::vector<u8> output;
    bool ok = true;
    switch (entry->method) {
        case kMethodStored:
            output = std::move(stored);
            break;
        case kMethodReduced1: case kMethodReduced1 + 1: case kMethodReduced1 + 2: case kMethodReduced4:
            output.resize(entry->unpackedSize);
            ok = ExpandReduced(stored.data(), stored.size(), output.data(), output.size(), progress,
                               int(entry->method) - kMethodReduced1);
            break;
        case kMethodDeflated:
            output.resize(entry->unpackedSize);
            ok = Inflate(stored.data(), stored.size(), output.data(), output.size(), progress);
            break;
        case kMethodLzhuf:
            output.resize(entry->unpackedSize);
            ok = DecodeLzhuf(stored.data(), stored.size(), output.data(), output.size(), progress);
            break;
        default:  // shrunk, imploded and unknown methods have no decoder
            ok = false;
    }
    if (!ok || Crc32(output.data(), output.size()) != entry->unpackedCrc) return false;
    data = std::move(output);
    return true;
}

std::unique_ptr<TStream> TDERIriv::OpenFile(const char* name, bool preload) {
    if (!preload && isOpen) {
        FindRecord record;
        std::unique_ptr<TStream> window;
        if (FindFirst(&record, name) && StrIEq(record.name, name ? name : "")) {
            const DERIrivEntry* entry = FindEntry(entries, name);
            if (entry && !entry->chunked && entry->method == kMethodStored)
                window = MakeWindow(source.get(), entry->dataOffset, entry->unpackedSize);
        }
        FindClose(&record);
        if (window && window->Open(kOpenRead)) return window;
    }
    return TArchive::OpenFile(name, preload);
}

// ---------------------------------------------------------------------------------------
// TDERIrivEXE

TDERIrivEXE::TDERIrivEXE(std::unique_ptr<TStream> src)
    : source(src ? std::move(src) : std::make_unique<TStream>()) {}

TDERIrivEXE::~TDERIrivEXE() { Close(); }

void TDERIrivEXE::SetName(const char* name) { source->SetName(name); }
bool TDERIrivEXE::IsOpen() { return isOpen; }

void TDERIrivEXE::Close() {
    entries.clear();
    count = 0;
    isOpen = false;
    source->Close();
}

bool TDERIrivEXE::Open(int) {
    Close();
    if (!source->Open(kOpenRead)) return false;
    if (!ReadTrailer()) {
        entries.clear();
        count = 0;
        source->Close();
        return false;
    }
    isOpen = true;
    return true;
}

bool TDERIrivEXE::ReadTrailer() {
    const u32 fileSize = SourceSize(*source);
    if (fileSize < 16) return false;
    u8 trailer[16] = {};
    if (!ReadAt(*source, fileSize - 16, trailer, 16, fileSize)) return false;
    if (std::memcmp(trailer, kDERIrivEXEMagic, sizeof kDERIrivEXEMagic) != 0) return false;
    i32 declared = i32(LoadU32(trailer + 12));
    if (declared < 1 || u32(declared) > (fileSize - 16) / kDERIrivEXEEntrySize) return false;
    u32 position = fileSize - 16 - u32(declared) * kDERIrivEXEEntrySize;
    entries.reserve(size_t(declared));
    for (i32 i = 0; i < declared; i++, position += kDERIrivEXEEntrySize) {
        u8 raw[kDERIrivEXEEntrySize];
        if (!ReadAt(*source, position, raw, sizeof raw, fileSize)) return false;
        DERIrivEXEEntry entry;
        entry.offset = LoadU32(raw);
        entry.size = LoadU32(raw + 4);
        const char* name = reinterpret_cast<const char*>(raw + 8);
        entry.name.assign(name, strnlen(name, kDERIrivEXENameSize));
        entries.push_back(std::move(entry));
    }
    count = declared;
    return true;
}

bool TDERIrivEXE::NextEntry(FindRecord* record) {
    if (record->cursor < 0 || size_t(record->cursor) >= entries.size()) return false;
    const DERIrivEXEEntry& entry = entries[size_t(record->cursor++)];
    record->name = entry.name;
    record->size = i32(entry.size);
    return true;
}

void TDERIrivEXE::EndEntries(FindRecord* record) { record->cursor = 0; }

bool TDERIrivEXE::Load(const char* name, std::vector<u8>& data, const DecompressProgress&) {
    data.clear();
    if (!isOpen) return false;
    const DERIrivEXEEntry* entry = FindEntry(entries, name);
    if (!entry) return false;
    const u32 fileSize = SourceSize(*source);
    if (entry->size > fileSize) return false;
    std::vector<u8> block(entry->size);
    if (!ReadAt(*source, entry->offset, block.data(), entry->size, fileSize)) return false;
    data = std::move(block);
    return true;
}

std::unique_ptr<TStream> TDERIrivEXE::OpenFile(const char* name, bool preload) {
    if (!preload && isOpen) {
        if (const DERIrivEXEEntry* entry = FindEntry(entries, name)) {
            auto window = MakeWindow(source.get(), entry->offset, entry->size);
            if (window && window->Open(kOpenRead)) return window;
        }
    }
    return TArchive::OpenFile(name, preload);
}
