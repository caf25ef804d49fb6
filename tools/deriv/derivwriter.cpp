/*
 * Builds a DERIriv archive in memory and appends archives to an executable image under a trailer.
 * DerivWriter collects members through Add, which checksums and optionally LZHUF-packs the bytes,
 * and through AddRaw, which keeps the given bytes. Finish then lays out the header, the member
 * data in insertion order and the directory, patching the directory offset into the header once it
 * is known. AppendToExecutable reads any existing trailer, drops it and writes a new one that
 * lists the kept entries plus the new archive. IsSafeMemberName checks member paths part by part.
 */
#include "deriv/derivwriter.h"

#include <cstring>

#include "base/crc32.h"
#include "base/strutil.h"

// Little-endian: 0x12345678 becomes bytes 78 56 34 12. PutU16 and GetU32 use the same order, as
// does the header patch in Finish.
static void PutU32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; i++) out.push_back(u8(v >> (8 * i)));
}
static void PutU16(std::vector<u8>& out, u16 v) {
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}
static u32 GetU32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

void DerivWriter::Add(const std::string& name, const std::vector<u8>& bytes, u32 method) {
    DERIrivEntry entry;
    entry.name = name;
    entry.method = method;
    entry.unpackedSize = u32(bytes.size());
    entry.unpackedCrc = Crc32(bytes.data(), bytes.size());
    // Only kMethodLzhuf is encoded here; any other method value stores the bytes unchanged while
    // the entry still records that method.
    std::vector<u8> stored = method == kMethodLzhuf ? EncodeLzhuf(bytes.data(), bytes.size()) : bytes;
    AddRaw(entry, stored);
}

void DerivWriter::AddRaw(const DERIrivEntry& entry, const std::vector<u8>& stored) {
    Member member{entry, stored};
    // storedSize and storedCrc are always recomputed from `stored`, overriding the given entry;
    // every other field, unpackedCrc included, is kept as passed.
    member.entry.storedSize = u32(stored.size());
    member.entry.storedCrc = Crc32(stored.data(), stored.size());
    members.push_back(std::move(member));
}

std::vector<u8> DerivWriter::Finish() const {
    std::vector<u8> out(kDERIrivMagic, kDERIrivMagic + sizeof kDERIrivMagic);
    PutU32(out, u32(members.size()));
    PutU32(out, 0);  // directory offset, patched below

    std::vector<u32> offsets;
    for (const Member& member : members) {
        // Offsets count from the start of the archive, so they include the header bytes.
        offsets.push_back(u32(out.size()));
        out.insert(out.end(), member.stored.begin(), member.stored.end());
    }
    u32 directory = u32(out.size());
    // Fills the zero word reserved above, at bytes 12 to 15, little-endian, now that the
    // directory's start is known.
    for (int i = 0; i < 4; i++) out[12 + size_t(i)] = u8(directory >> (8 * i));
    PutU32(out, u32(members.size()));
    PutU32(out, 0);
    for (size_t i = 0; i < members.size(); i++) {
        const DERIrivEntry& e = members[i].entry;
        // Each directory record is 33 fixed bytes, followed by the name and extra bytes whose
        // lengths precede them.
        PutU32(out, e.unpackedSize);
        PutU32(out, e.storedSize);
        PutU32(out, e.method);
        PutU32(out, offsets[i]);
        // One flag byte: bit 7 marks a chunked member and the low seven bits carry the attributes;
        // higher attribute bits are dropped.
        out.push_back(u8((e.chunked ? 0x80 : 0) | (e.attributes & 0x7F)));
        PutU32(out, e.storedCrc);
        PutU32(out, e.unpackedCrc);
        PutU16(out, e.tag);
        PutU16(out, u16(e.name.size()));
        PutU32(out, u32(e.extra.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.extra.begin(), e.extra.end());
    }
    return out;
}

bool AppendToExecutable(std::vector<u8>& exe, const std::vector<u8>& archive, const std::string& name,
                        std::string& error) {
    // The name must leave at least one zero byte in the fixed name field, since the reader below
    // stops at the first zero or at the field size.
    if (name.empty() || name.size() >= size_t(kDERIrivEXENameSize)) {
        error = "member name '" + name + "' must have 1 to 55 characters";
        return false;
    }
    std::vector<DERIrivEXEEntry> entries;
    // Keep what an earlier append-exe put there, dropping its trailer.
    if (exe.size() >= 16 && std::memcmp(exe.data() + exe.size() - 16, kDERIrivEXEMagic, 12) == 0) {
        // The count is the last word of the image. It must be at least one and its table must fit
        // before the 16 trailer bytes, or the reads below would run outside the image.
        u32 count = GetU32(exe.data() + exe.size() - 4);
        if (count < 1 || count > (exe.size() - 16) / kDERIrivEXEEntrySize) {
            error = "the executable has a damaged archive trailer";
            return false;
        }
        size_t table = exe.size() - 16 - size_t(count) * kDERIrivEXEEntrySize;
        for (u32 i = 0; i < count; i++) {
            const u8* raw = exe.data() + table + i * kDERIrivEXEEntrySize;
            DERIrivEXEEntry entry{GetU32(raw), GetU32(raw + 4),
                                  std::string(reinterpret_cast<const char*>(raw + 8),
                                              strnlen(reinterpret_cast<const char*>(raw + 8), kDERIrivEXENameSize))};
            // Entries matching the new name by StrIEq are dropped so the appended archive replaces
            // them; their data stays in the image, unreferenced.
            if (!StrIEq(entry.name, name)) entries.push_back(entry);
        }
        // Cuts off only the old table and trailer; earlier archive data stays, so the kept
        // entries' offsets remain valid.
        exe.resize(table);
    }
    // The limit covers the whole result, including the rebuilt table and the 16 trailer bytes,
    // because offsets and sizes are written as 32-bit values.
    if (exe.size() + archive.size() + (entries.size() + 1) * kDERIrivEXEEntrySize + 16 > u64(INT32_MAX)) {
        error = "the executable and the archive together are too large";
        return false;
    }
    entries.push_back({u32(exe.size()), u32(archive.size()), name});
    exe.insert(exe.end(), archive.begin(), archive.end());
    for (const DERIrivEXEEntry& entry : entries) {
        PutU32(exe, entry.offset);
        PutU32(exe, entry.size);
        // The field is zero-filled, so zeros follow the name up to the fixed size.
        std::vector<u8> field(kDERIrivEXENameSize, 0);
        std::memcpy(field.data(), entry.name.data(), entry.name.size());
        exe.insert(exe.end(), field.begin(), field.end());
    }
    exe.insert(exe.end(), kDERIrivEXEMagic, kDERIrivEXEMagic + sizeof kDERIrivEXEMagic);
    PutU32(exe, u32(entries.size()));
    return true;
}

bool IsSafeMemberName(const std::string& name) {
    if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}
