// Arbitrary bytes as a DERIriv archive and as an executable with a DERIriv/EXE trailer:
// opening, enumerating, loading and reading whole members must never misbehave.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "molt/archive.h"

static void Exercise(TArchive& archive) {
    FindRecord record;
    std::vector<std::string> names;
    for (bool more = archive.FindFirst(&record, "*"); more && names.size() < 64; more = archive.FindNext(&record))
        names.push_back(record.name);
    archive.FindClose(&record);
    for (const std::string& name : names) {
        std::vector<u8> data;
        archive.Load(name.c_str(), data, {});
        if (auto stream = archive.OpenFile(name.c_str(), false)) {
            // Whole, as the loaders read members, and with no limit of our own: a size out
            // of proportion to the input must be refused by the archive, and an allocation
            // of it is a finding under the fuzzer's memory limits.
            std::vector<u8> whole;
            std::string error;
            ReadWholeStream(*stream, SIZE_MAX, whole, error);
            stream->Seek(-1, 2);
            stream->ReadDword();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<u8> bytes(data, data + size);
    TDERIriv archive(std::make_unique<TMemFile>(bytes.data(), i32(bytes.size()), true));
    if (archive.Open(1)) Exercise(archive);
    TDERIrivEXE exe(std::make_unique<TMemFile>(bytes.data(), i32(bytes.size()), true));
    if (exe.Open(1)) Exercise(exe);
    return 0;
}
