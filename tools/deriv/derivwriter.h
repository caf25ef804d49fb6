// Builds DERIriv archives and DERIriv/EXE trailers: the writing side of the archive tool,
// also used by tests to make archives with chosen faults.
#pragma once
#include <string>
#include <vector>

#include "molt/archive.h"

class DerivWriter {
public:
    // Adds a member; method 0 stores, 11 packs with LZHUF. Names use "\" between folders.
    void Add(const std::string& name, const std::vector<u8>& bytes, u32 method);
    // Adds a member exactly as given (for tests: wrong CRCs, chunk chains, other methods).
    void AddRaw(const DERIrivEntry& entry, const std::vector<u8>& stored);

    // The archive: header, member data, then one directory block.
    std::vector<u8> Finish() const;

private:
    struct Member {
        DERIrivEntry entry;
        std::vector<u8> stored;
    };
    std::vector<Member> members;
};

// Appends `archive` to the executable image `exe` under `name` and writes the trailer;
// entries of an existing trailer are kept (a member of the same name is replaced).
// False with a reason when the image or the name cannot take it.
bool AppendToExecutable(std::vector<u8>& exe, const std::vector<u8>& archive, const std::string& name,
                        std::string& error);

// True when an archive member name stays inside the folder it is extracted to: no "..",
// no absolute path, no drive letter, no empty name.
bool IsSafeMemberName(const std::string& name);
