/*
 * Reads two read-only archive formats into an in-memory directory of members: DERIriv, whose
 * header points to a chain of blocks of records, and DERIriv/EXE, whose table of entries sits just
 * before a 16-byte trailer at the end of the file. Open reads the directory and Close discards it,
 * so members can only be looked up between the two. FindFirst and FindNext walk the directory
 * through each class's NextEntry cursor and filter names with MatchWildcard. Load checks a
 * member's sizes, reads its stored bytes, decodes them and, for DERIriv, compares a CRC-32.
 * OpenFile reads uncompressed members in place through a window over the source. Every refusal is
 * reported through ReportUnreadable.
 */
#include "molt/archive.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/crc32.h"
#include "base/logbook.h"
#include "base/strutil.h"

// Little-endian: the bytes 01 02 03 04 give 0x04030201.
static u32 LoadU32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
static u16 LoadU16(const u8* p) { return u16(p[0] | p[1] << 8); }

// Reads exactly `length` bytes at `offset`; false on a seek past the end or a short read.
static bool ReadAt(TStream& stream, u32 offset, void* buffer, u32 length, u32 streamSize) {
    // The bound is written as a subtraction so that offset + length cannot wrap: with streamSize
    // 100 and offset 10, a length of 95 fails because 95 > 90.
    if (offset > streamSize || length > streamSize - offset) return false;
    stream.Seek(int(offset), 0);
    // A zero-length read succeeds without touching the stream; otherwise Read must deliver one
    // whole item of `length` bytes.
    return length == 0 || stream.Read(buffer, int(length), 1) == 1;
}

namespace {

// Finds a chain of offsets that comes back to one it passed, in as many links as it takes
// to get round once or twice (Brent's method: a mark left at each power of two of links).
class LoopCheck {
public:
    // False when `offset` was passed before.
    bool Next(u32 offset) {
        // Each link is compared only with the mark. For the chain A, B, A: A sets the mark (span 1
        // reached) and doubles the span to 2, B is counted, and the second A meets the mark and
        // fails.
        if (offset == mark) return false;
        // Moving the mark at every power of two of links lets a loop of any length be caught
        // without storing the offsets passed.
        if (++links == span) {
            mark = offset;
            links = 0;
            span *= 2;
        }
        return true;
    }

private:
    u32 mark = 0;  // 0 ends every chain, so no link meets it
    u64 links = 0, span = 1;
};

}  // namespace

// Size of an open source as unsigned, 0 when unknown.
static u32 SourceSize(TStream& stream) {
    // A zero or negative size becomes 0, so ReadAt afterwards refuses every read that is not
    // empty.
    int size = stream.Size();
    return size > 0 ? u32(size) : 0;
}

// ---------------------------------------------------------------------------------------
// Wildcard matching

static void SplitDirectory(std::string_view path, std::string_view& dir, std::string_view& base) {
    // Both separators count. The directory part excludes the slash itself: "a/b.txt" gives "a" and
    // "b.txt".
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
    // "data.bin" gives 5 and "readme" gives 6, its length. "a." gives 2, its length too, so an
    // extension that is present but empty looks like no extension.
    size_t dot = base.rfind('.');
    return dot == std::string_view::npos ? base.size() : dot + 1;
}

bool MatchWildcard(std::string_view name, std::string_view pattern) {
    std::string_view nameDir, nameBase, patternDir, patternBase;
    SplitDirectory(name, nameDir, nameBase);
    // The directories are compared, ignoring case, only when the pattern names one; a pattern
    // without a directory is matched against the base name alone.
    bool patternHasDir = pattern.find_first_of("\\/") != std::string_view::npos;
    SplitDirectory(pattern, patternDir, patternBase);
    if (patternHasDir && !StrIEq(nameDir, patternDir)) return false;

    size_t nameExt = ExtensionStart(nameBase), patternExt = ExtensionStart(patternBase);
    // True when the pattern has no dot or ends in one; a '*' then matches the rest of the name.
    bool patternExtEmpty = patternExt >= patternBase.size();
    size_t n = 0, p = 0;
    while (n < nameBase.size() && p < patternBase.size()) {
        char pc = patternBase[p];
        if (pc == '*') {
            // A '*' in the extension, or in a pattern with no extension, ends the match
            // successfully. A '*' in the stem skips both sides to their extensions: "*.txt"
            // against "notes.txt" jumps to n = 6, p = 2 and goes on comparing "txt" with "txt".
            if (p >= patternExt || patternExtEmpty) return true;
            n = nameExt;
            p = patternExt;
            continue;
        }
        if (pc == '?') {
            // '?' stands for any one character except a dot.
            if (nameBase[n] == '.') return false;
        } else if (AsciiLower(pc) != AsciiLower(nameBase[n])) {
            return false;
        }
        n++;
        p++;
    }
    // With "*.txt" against "notes", the jump puts n at the end of the name, so the loop stops with
    // p = 2 and the match fails.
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

// The base archive holds nothing, so loading always fails with data emptied.
bool TArchive::Load(const char*, std::vector<u8>& data, const DecompressProgress&) {
    data.clear();
    return false;
}

// Only a TArcFile that opens for reading is returned; otherwise the result is null.
std::unique_ptr<TStream> TArchive::OpenFile(const char* name, bool) {
    auto file = std::make_unique<TArcFile>(this);
    file->SetName(name);
    if (!file->Open(kOpenRead)) return nullptr;
    return file;
}

// A null pattern becomes empty, and an empty pattern matches every name because the match loop
// never runs. Resetting the cursor to 0 starts the walk at the first directory entry.
bool TArchive::FindFirst(FindRecord* record, const char* pattern) {
    record->pattern = pattern ? pattern : "";
    record->name.clear();
    record->size = 0;
    record->cursor = 0;
    return FindNext(record);
}

// NextEntry advances the cursor itself, so members that do not match are skipped and the next call
// resumes after the last one returned.
bool TArchive::FindNext(FindRecord* record) {
    while (NextEntry(record)) {
        if (MatchWildcard(record->name, record->pattern)) return true;
    }
    return false;
}

// Lets the archive reset the cursor, so the record can be reused for a new walk.
void TArchive::FindClose(FindRecord* record) {
    record->name.clear();
    record->pattern.clear();
    EndEntries(record);
}

// Finds the member by name, ignoring ASCII case; the first of equal names wins.
template <typename Entry>
static const Entry* FindEntry(const std::vector<Entry>& entries, const char* name) {
    // A null name is never found.
    if (!name) return nullptr;
    for (const Entry& entry : entries)
        if (StrIEq(entry.name, name)) return &entry;
    return nullptr;
}

// A member the archive refuses to deliver. The lookup goes on to the other places after a
// refusal and the loader that asked only learns that the file is missing, so the reason is
// told here: in the logbook and on standard error.
static void ReportUnreadable(const std::string& archive, const std::string& member, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

static void ReportUnreadable(const std::string& archive, const std::string& member, const char* format, ...) {
    char reason[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the reason down to 255 characters and ends it with a zero byte.
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    // With no archive name, the messages leave out the " in ..." part.
    const std::string where = archive.empty() ? "" : " in " + archive;
    LogWrite("Archive member \"%s\"%s cannot be read: %s", member.c_str(), where.c_str(), reason);
    std::fprintf(stderr, "zelt2view: archive member \"%s\"%s cannot be read: %s\n", member.c_str(), where.c_str(),
                 reason);
}

// True when the member's `size` bytes at `offset` lie inside the archive; reported when not.
static bool InsideArchive(const std::string& archive, const std::string& member, u32 offset, u32 size,
                          u32 archiveSize) {
    // Checked as a subtraction so that offset + size cannot wrap round.
    if (offset <= archiveSize && size <= archiveSize - offset) return true;
    ReportUnreadable(archive, member, "its %u bytes at offset %u run past the end of the archive (%u bytes)", size,
                     offset, archiveSize);
    return false;
}

// A window over [offset, offset + size) of the source, a range that lies inside it.
static std::unique_ptr<TStream> MakeWindow(TStream* source, u32 offset, u32 size) {
    // The window's end is inclusive, its last byte being offset + size - 1; callers check the
    // range with InsideArchive first.
    return std::make_unique<TStreamWindow>(source, i32(offset), i32(offset + size) - 1);
}

// ---------------------------------------------------------------------------------------
// TDERIriv

TDERIriv::TDERIriv(std::unique_ptr<TStream> src) : source(src ? std::move(src) : std::make_unique<TStream>()) {}

TDERIriv::~TDERIriv() { Close(); }

void TDERIriv::SetName(const char* newName) {
    name = newName ? newName : "";
    source->SetName(newName);
}
bool TDERIriv::IsOpen() { return isOpen; }

// Also closes the source, and Open starts with Close, so opening again discards the previous
// directory.
void TDERIriv::Close() {
    entries.clear();
    count = 0;
    isOpen = false;
    source->Close();
}

// The mode is ignored: the source is always opened for reading. A directory that fails to read
// leaves no partial entries, a closed source and isOpen false.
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

// The header holds the 8-byte magic, the record count at byte 8 and the first block's offset at
// byte 12.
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
    // Each block header takes 8 bytes of the file: more blocks than that overlap.
    u32 blocksLeft = fileSize / 8 + 1;
    LoopCheck loop;
    // A declared count of 0 reads no blocks and succeeds with an empty directory; a block offset
    // of 0 ends the chain.
    while (count != 0 && block != 0) {
        // The budget bounds how many blocks are read at all, and the loop check catches a chain
        // that comes back on itself.
        if (blocksLeft-- == 0 || !loop.Next(block)) return false;
        u8 blockHeader[8];
        if (!ReadAt(*source, block, blockHeader, 8, fileSize)) return false;
        u32 records = LoadU32(blockHeader);
        u32 next = LoadU32(blockHeader + 4);
        // A block is an 8-byte header (record count, next block's offset) followed by its records,
        // packed back to back.
        u32 position = block + 8;
        for (u32 i = 0; i < records; i++) {
            // More records in the blocks than the header declared make the directory invalid.
            if (entries.size() == declared) return false;
            u8 raw[kDERIrivRecordSize];
            if (!ReadAt(*source, position, raw, sizeof raw, fileSize)) return false;
            DERIrivEntry entry;
            entry.unpackedSize = LoadU32(raw);
            entry.storedSize = LoadU32(raw + 4);
            entry.method = LoadU32(raw + 8);
            entry.dataOffset = LoadU32(raw + 12);
            // Bit 7 of byte 16 says the member's data is chained; the low seven bits hold its
            // attributes.
            entry.chunked = (raw[16] & 0x80) != 0;
            entry.attributes = raw[16] & 0x7F;
            entry.storedCrc = LoadU32(raw + 17);
            entry.unpackedCrc = LoadU32(raw + 21);
            entry.tag = LoadU16(raw + 25);
            // The length is read as signed, so a value with the top bit set is rejected and a name
            // is at most 32767 bytes.
            i16 nameLength = i16(LoadU16(raw + 27));
            u32 extraLength = LoadU32(raw + 29);
            if (nameLength < 0) return false;
            position += kDERIrivRecordSize;
            entry.name.assign(size_t(nameLength), '\0');
            if (!ReadAt(*source, position, entry.name.data(), u32(nameLength), fileSize)) return false;
            // A name ends at its first zero byte, as a C string would.
            entry.name.resize(std::strlen(entry.name.c_str()));
            position += u32(nameLength);
            // Keeps a corrupt extra length from allocating more than the file could hold.
            if (extraLength > fileSize) return false;
            entry.extra.resize(extraLength);
            if (!ReadAt(*source, position, entry.extra.data(), extraLength, fileSize)) return false;
            position += extraLength;
            entries.push_back(std::move(entry));
        }
        block = next;
    }
    // Too few records in the chain fail as well: the directory must hold exactly the declared
    // count.
    return entries.size() == declared;
}

bool TDERIriv::NextEntry(FindRecord* record) {
    // The cursor is a directory index; a negative value or one past the end ends the walk. The
    // size reported is the unpacked size.
    if (record->cursor < 0 || size_t(record->cursor) >= entries.size()) return false;
    const DERIrivEntry& entry = entries[size_t(record->cursor++)];
    record->name = entry.name;
    record->size = i32(entry.unpackedSize);
    return true;
}

void TDERIriv::EndEntries(FindRecord* record) { record->cursor = 0; }

// The largest unpacked size the member's method can produce from its stored bytes; none for
// the methods without a decoder.
static std::optional<u64> MaxUnpackedSize(const DERIrivEntry& entry) {
    // The reduced methods 2 to 5 map to factor indexes 0 to 3. Shrunk and imploded members have no
    // decoder and get no bound.
    switch (entry.method) {
        case kMethodStored: return entry.storedSize;
        case kMethodReduced1: case kMethodReduced1 + 1: case kMethodReduced1 + 2: case kMethodReduced4:
            return MaxReducedOutput(entry.storedSize, int(entry.method) - kMethodReduced1);
        case kMethodDeflated: return MaxInflateOutput(entry.storedSize);
        case kMethodLzhuf: return MaxLzhufOutput(entry.storedSize);
        default: return std::nullopt;
    }
}

// A chunked member's dataOffset is its first chunk, not its data, so only its total stored size
// can be bounded here; each chunk is bounded as it is read.
bool TDERIriv::CheckMember(const DERIrivEntry& entry) {
    const u32 archiveSize = SourceSize(*source);
    if (!entry.chunked && !InsideArchive(name, entry.name, entry.dataOffset, entry.storedSize, archiveSize))
        return false;
    if (entry.chunked && entry.storedSize > archiveSize) {
        ReportUnreadable(name, entry.name, "its %u stored bytes are more than the archive holds (%u bytes)",
                         entry.storedSize, archiveSize);
        return false;
    }
    const std::optional<u64> most = MaxUnpackedSize(entry);
    if (!most) {
        ReportUnreadable(name, entry.name, "its compression method %u has no decoder", entry.method);
        return false;
    }
    if (entry.method == kMethodStored && entry.unpackedSize != entry.storedSize) {
        ReportUnreadable(name, entry.name, "it is stored, but its unpacked size %u differs from its stored size %u",
                         entry.unpackedSize, entry.storedSize);
        return false;
    }
    // The bound comes from MaxUnpackedSize: a deflated member of 10 stored bytes may unpack to at
    // most 10320. No member may exceed INT32_MAX bytes.
    if (entry.unpackedSize > *most || entry.unpackedSize > u32(INT32_MAX)) {
        ReportUnreadable(name, entry.name, "its unpacked size %u is more than method %u can make of %u stored bytes",
                         entry.unpackedSize, entry.method, entry.storedSize);
        return false;
    }
    return true;
}

// Resizes `stored` to the full stored size first, so chunks are copied straight into place.
const char* TDERIriv::ReadStored(const DERIrivEntry& entry, std::vector<u8>& stored) {
    const u32 fileSize = SourceSize(*source);
    stored.resize(entry.storedSize);
    if (!entry.chunked)
        return ReadAt(*source, entry.dataOffset, stored.data(), entry.storedSize, fileSize) ? nullptr
                                                                                             : "reading its stored bytes failed";

    // Each chunk is an 8-byte header (data length, next chunk's offset) followed by its data; an
    // offset of 0 ends the chain.
    u32 total = 0, chunk = entry.dataOffset;
    // Each chunk header takes 8 bytes of the file: more chunks than that overlap.
    u32 chunksLeft = fileSize / 8 + 1;
    LoopCheck loop;
    while (chunk != 0) {
        if (!loop.Next(chunk)) return "its chunk chain loops";
        if (chunksLeft-- == 0) return "its chunks overlap";
        u8 chunkHeader[8];
        if (!ReadAt(*source, chunk, chunkHeader, 8, fileSize)) return "its chunk chain runs past the end of the archive";
        u32 length = LoadU32(chunkHeader);
        // total never exceeds storedSize, so the subtraction cannot wrap.
        if (length > entry.storedSize - total) return "its chunks hold more than its stored size";
        if (!ReadAt(*source, chunk + 8, stored.data() + total, length, fileSize))
            return "its chunk chain runs past the end of the archive";
        total += length;
        chunk = LoadU32(chunkHeader + 4);
    }
    // A chain that ends early leaves the member short and fails.
    return total == entry.storedSize ? nullptr : "its chunks hold less than its stored size";
}

// Lookup, size checks, reading, decoding and the CRC check follow in that order; any failure
// leaves data empty.
bool TDERIriv::Load(const char* memberName, std::vector<u8>& data, const DecompressProgress& progress) {
    data.clear();
    if (!isOpen) return false;
    const DERIrivEntry* entry = FindEntry(entries, memberName);
    if (!entry || !CheckMember(*entry)) return false;

    std::vector<u8> stored;
    if (const char* fault = ReadStored(*entry, stored)) {
        ReportUnreadable(name, entry->name, "%s", fault);
        return false;
    }

    std::vector<u8> output;
    bool ok = true;
    switch (entry->method) {
        case kMethodStored:
            output = std::move(stored);
            break;
        case kMethodDeflated:
            output.resize(entry->unpackedSize);
            ok = Inflate(stored.data(), stored.size(), output.data(), output.size(), progress);
            break;
        case kMethodLzhuf:
            output.resize(entry->unpackedSize);
            ok = DecodeLzhuf(stored.data(), stored.size(), output.data(), output.size(), progress);
            break;
        // The length of the output was checked against the method's bound, so each decoder writes
        // into a block of exactly the unpacked size.
        default:  // reduced: CheckMember let no other method through
            output.resize(entry->unpackedSize);
            ok = ExpandReduced(stored.data(), stored.size(), output.data(), output.size(), progress,
                               int(entry->method) - kMethodReduced1);
    }
    if (!ok) {
        ReportUnreadable(name, entry->name, "its %u stored bytes do not decode to %u bytes (method %u)",
                         entry->storedSize, entry->unpackedSize, entry->method);
        return false;
    }
    // The CRC is taken over the decoded output and compared with the directory's unpacked CRC.
    if (const u32 crc = Crc32(output.data(), output.size()); crc != entry->unpackedCrc) {
        ReportUnreadable(name, entry->name, "its CRC-32 %08X differs from the directory's %08X", crc,
                         entry->unpackedCrc);
        return false;
    }
    data = std::move(output);
    return true;
}

std::unique_ptr<TStream> TDERIriv::OpenFile(const char* memberName, bool preload) {
    // Only when the caller does not ask for a preload is an in-place window tried. The local
    // record keeps a caller's own enumeration undisturbed.
    if (!preload && isOpen) {
        FindRecord record;
        const DERIrivEntry* entry = nullptr;
        // The first wildcard match must also equal the requested name, ignoring case, so a name
        // holding '*' or '?' does not pick some other member.
        if (FindFirst(&record, memberName) && StrIEq(record.name, memberName ? memberName : ""))
            entry = FindEntry(entries, memberName);
        FindClose(&record);
        // Only unchunked stored members are contiguous and uncompressed, so only they can be read
        // in place. A member failing CheckMember gets null without falling back.
        if (entry && !entry->chunked && entry->method == kMethodStored) {
            if (!CheckMember(*entry)) return nullptr;
            auto window = MakeWindow(source.get(), entry->dataOffset, entry->storedSize);
            if (window->Open(kOpenRead)) return window;
        }
    }
    // Everything else, including a window that fails to open, goes through the base class's
    // TArcFile.
    return TArchive::OpenFile(memberName, preload);
}

// ---------------------------------------------------------------------------------------
// TDERIrivEXE

TDERIrivEXE::TDERIrivEXE(std::unique_ptr<TStream> src)
    : source(src ? std::move(src) : std::make_unique<TStream>()) {}

TDERIrivEXE::~TDERIrivEXE() { Close(); }

void TDERIrivEXE::SetName(const char* newName) {
    name = newName ? newName : "";
    source->SetName(newName);
}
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

// The trailer is the last 16 bytes: a 12-byte magic, then the entry count at byte 12. The table of
// 64-byte entries (offset, size, 56-byte name) lies just before it.
bool TDERIrivEXE::ReadTrailer() {
    const u32 fileSize = SourceSize(*source);
    if (fileSize < 16) return false;
    u8 trailer[16] = {};
    if (!ReadAt(*source, fileSize - 16, trailer, 16, fileSize)) return false;
    if (std::memcmp(trailer, kDERIrivEXEMagic, sizeof kDERIrivEXEMagic) != 0) return false;
    i32 declared = i32(LoadU32(trailer + 12));
    // The count must be at least 1 and small enough for the table to fit before the trailer, so
    // the position below cannot wrap: a 144-byte file with 2 entries puts the table at offset 0.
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
        // strnlen takes a name that has no zero byte as all 56 bytes.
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

// Members of this format are uncompressed, so the progress callback is not used and no CRC is
// checked.
bool TDERIrivEXE::Load(const char* memberName, std::vector<u8>& data, const DecompressProgress&) {
    data.clear();
    if (!isOpen) return false;
    const DERIrivEXEEntry* entry = FindEntry(entries, memberName);
    const u32 fileSize = SourceSize(*source);
    if (!entry || !InsideArchive(name, entry->name, entry->offset, entry->size, fileSize)) return false;
    std::vector<u8> block(entry->size);
    if (!ReadAt(*source, entry->offset, block.data(), entry->size, fileSize)) {
        ReportUnreadable(name, entry->name, "reading its bytes failed");
        return false;
    }
    data = std::move(block);
    return true;
}

std::unique_ptr<TStream> TDERIrivEXE::OpenFile(const char* memberName, bool preload) {
    if (!preload && isOpen) {
        if (const DERIrivEXEEntry* entry = FindEntry(entries, memberName)) {
            // Any member can be windowed in place; one whose range runs past the file gets null,
            // with no fallback.
            if (!InsideArchive(name, entry->name, entry->offset, entry->size, SourceSize(*source))) return nullptr;
            auto window = MakeWindow(source.get(), entry->offset, entry->size);
            if (window->Open(kOpenRead)) return window;
        }
    }
    return TArchive::OpenFile(memberName, preload);
}
