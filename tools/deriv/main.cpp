// deriv: lists, extracts and creates DERIriv archives and appends one to an executable.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "deriv/derivwriter.h"

namespace fs = std::filesystem;

namespace {

// Every failure goes through here with exit status 1, so callers can return it directly or keep it
// as a status and carry on.
int Fail(const std::string& message) {
    std::fprintf(stderr, "deriv: %s\n", message.c_str());
    return 1;
}

// Status 2 tells a malformed command line apart from a failed operation.
int Usage() {
    std::fputs("usage: deriv list ARCHIVE\n"
               "       deriv extract ARCHIVE [DIR]\n"
               "       deriv create ARCHIVE DIR [--method 0|11]\n"
               "       deriv append-exe EXE ARCHIVE\n",
               stderr);
    return 2;
}

bool ReadWhole(const fs::path& path, std::vector<u8>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Only bad() is checked, since reaching the end of the file is the normal way the copy stops.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWhole(const fs::path& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::unique_ptr<TDERIriv> OpenArchive(const std::string& path) {
    auto archive = std::make_unique<TDERIriv>(std::make_unique<TFile>());
    archive->SetName(path.c_str());
    // Null whenever Open fails; every caller reports that as not a readable archive.
    if (!archive->Open(1)) return nullptr;
    return archive;
}

const char* MethodName(u32 method) {
    switch (method) {
        case kMethodStored: return "stored";
        case kMethodShrunk: return "shrunk";
        case kMethodDeflated: return "deflated";
        case kMethodLzhuf: return "lzhuf";
        default:
            // The reduced and imploded families are ranges of method numbers, so they are tested
            // here rather than as case labels.
            if (method >= kMethodReduced1 && method <= kMethodReduced4) return "reduced";
            if (method >= kMethodImploded1 && method <= kMethodImploded4) return "imploded";
            return "unknown";
    }
}

int List(const std::string& path) {
    auto archive = OpenArchive(path);
    if (!archive) return Fail(path + " is not a readable DERIriv archive");
    std::printf("%10s %10s  %-8s  %s\n", "size", "stored", "method", "name");
    for (const DERIrivEntry& entry : archive->Entries())
        std::printf("%10u %10u  %-8s  %s\n", entry.unpackedSize, entry.storedSize, MethodName(entry.method),
                    entry.name.c_str());
    size_t n = archive->Entries().size();
    std::printf("%zu file%s\n", n, n == 1 ? "" : "s");
    return 0;
}

// True when no existing part of `path` below `root` is a symbolic link, so writing there
// cannot leave the target directory.
bool StaysInside(const fs::path& root, const fs::path& relative) {
    // For relative a/b/c this checks root/a, root/a/b and root/a/b/c; root itself is not examined.
    // symlink_status does not follow links, and a part that does not exist yet is not a link, so
    // folders still to be created pass.
    fs::path walk = root;
    for (const fs::path& part : relative) {
        walk /= part;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(walk, ec))) return false;
    }
    return true;
}

int Extract(const std::string& path, const std::string& dir) {
    auto archive = OpenArchive(path);
    if (!archive) return Fail(path + " is not a readable DERIriv archive");
    fs::path root = dir;
    int status = 0;
    // A bad member does not stop extraction: its error is printed, status becomes 1 and the loop
    // goes on with the next member.
    for (const DERIrivEntry& entry : archive->Entries()) {
        // This runs on the archive name before separators are converted; IsSafeMemberName treats
        // both slash kinds as separators.
        if (!IsSafeMemberName(entry.name)) {
            status = Fail("refusing member '" + entry.name + "': its path would leave " + dir);
            continue;
        }
        std::string relative = entry.name;
        // Archive names use backslashes. Converting them to '/' lets fs::path split them into
        // folders on POSIX systems too, where a backslash is an ordinary character.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        if (!StaysInside(root, relative)) {
            status = Fail("refusing member '" + entry.name + "': a symbolic link on its path leads out of " + dir);
            continue;
        }
        std::vector<u8> bytes;
        if (!archive->Load(entry.name.c_str(), bytes, {})) {
            status = Fail("cannot load member '" + entry.name + "' (method " + std::to_string(entry.method) + ", " +
                          MethodName(entry.method) + "): damaged or not decodable");
            continue;
        }
        fs::path target = root / relative;
        std::error_code ec;
        // Folders are created only after the link check, and the error code is tested together
        // with the write result.
        fs::create_directories(target.parent_path(), ec);
        if (ec || !WriteWhole(target, bytes)) {
            status = Fail("cannot write " + target.string());
            continue;
        }
    }
    return status;
}

int Create(const std::string& path, const std::string& dir, u32 method) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return Fail(dir + " is not a directory");
    std::vector<fs::path> files;
    // The error_code overloads keep iteration from throwing; the loop stops at the first error,
    // which is reported just after it.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    if (ec) return Fail("cannot read " + dir + ": " + ec.message());
    // Sorting makes member order independent of the directory listing order, so the same folder
    // gives the same archive.
    std::sort(files.begin(), files.end());

    DerivWriter writer;
    // Made absolute once so that each file can be compared with the output path.
    fs::path target = fs::absolute(path);
    for (const fs::path& file : files) {
        if (fs::absolute(file) == target) continue;  // an archive created inside its own folder
        // Names are taken relative to DIR with '/' separators and then turned into the backslash
        // form; for example DIR/img/a.pcx becomes img\a.pcx.
        std::string name = fs::relative(file, dir).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        if (name.size() > 32767) return Fail("name too long: " + name);
        std::vector<u8> bytes;
        if (!ReadWhole(file, bytes)) return Fail("cannot read " + file.string());
        // Sizes are stored as 32-bit fields; this check and the one on the whole archive keep them
        // within INT32_MAX.
        if (bytes.size() > size_t(INT32_MAX)) return Fail(file.string() + " is too large for an archive");
        writer.Add(name, bytes, method);
    }
    std::vector<u8> archive = writer.Finish();
    if (archive.size() > size_t(INT32_MAX)) return Fail("the archive would pass 2 GiB");
    if (!WriteWhole(path, archive)) return Fail("cannot write " + path);
    return 0;
}

int AppendExe(const std::string& exePath, const std::string& archivePath) {
    std::vector<u8> exe, archive;
    if (!ReadWhole(exePath, exe)) return Fail("cannot read " + exePath);
    if (!ReadWhole(archivePath, archive)) return Fail("cannot read " + archivePath);
    // Parses the archive before touching the executable, so a file that fails to open as an
    // archive is never appended.
    if (!OpenArchive(archivePath)) return Fail(archivePath + " is not a readable DERIriv archive");
    std::string error;
    // The trailer entry takes the archive's file name without folders; AppendToExecutable rejects
    // it if it is empty or too long.
    std::string name = fs::path(archivePath).filename().string();
    if (!AppendToExecutable(exe, archive, name, error)) return Fail(error);
    // The permissions are read before rewriting and set again afterwards, so the rewritten
    // executable keeps its mode.
    auto permissions = fs::status(exePath).permissions();
    if (!WriteWhole(exePath, exe)) return Fail("cannot write " + exePath);
    fs::permissions(exePath, permissions);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // These are the arguments after the program name. Each command is accepted only with its exact
    // argument count, and anything else prints usage.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string& command = args[0];
    if (command == "list" && args.size() == 2) return List(args[1]);
    if (command == "extract" && (args.size() == 2 || args.size() == 3))
        return Extract(args[1], args.size() == 3 ? args[2] : ".");
    if (command == "create" && (args.size() == 3 || args.size() == 5)) {
        // LZHUF unless --method picks 0 (stored) or 11 (LZHUF); any other value is a usage error.
        u32 method = kMethodLzhuf;
        if (args.size() == 5) {
            if (args[3] != "--method" || (args[4] != "0" && args[4] != "11")) return Usage();
            method = args[4] == "0" ? kMethodStored : kMethodLzhuf;
        }
        return Create(args[1], args[2], method);
    }
    if (command == "append-exe" && args.size() == 3) return AppendExe(args[1], args[2]);
    return Usage();
}
