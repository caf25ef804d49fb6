/*
 * Helpers shared by the tests. They make scratch directories with mkdtemp and remove them at the
 * end of their scope, change the working directory for a scope, and read and write whole files in
 * binary. They also run a command through the shell with its output caught in files, which is
 * where RunProgram uses TempDir, ShellQuote and ReadFile together. The rest find built or
 * installed programs, read PNG captures into 8-bit RGB, and locate the corpus.
 */
#include "testutil.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <png.h>
#include <sys/wait.h>

#include "app/backends.h"

namespace fs = std::filesystem;

namespace {

// The tests draw 3D through the display layer's device and settings, as the player does.
const bool kEngineImports = (Get3DAPI(Engine3DImports()), true);

}  // namespace

namespace testutil {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zelt-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the buffer in place, which is why the string's own storage is
    // passed.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

ScopedCwd::ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
ScopedCwd::~ScopedCwd() { fs::current_path(old_); }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

static std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        // Each quote closes the quoted text, adds an escaped quote and reopens it, so it's becomes
        // 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

RunResult RunProgram(const std::vector<std::string>& command, const fs::path& cwd) {
    TempDir scratch;
    std::string line = "cd " + ShellQuote(cwd.string()) + " &&";
    for (const std::string& part : command) line += " " + ShellQuote(part);
    // Input comes from /dev/null so the program cannot wait on it; both outputs are read back
    // before scratch is removed on return.
    line += " </dev/null >" + ShellQuote((scratch.path() / "out").string()) + " 2>" +
            ShellQuote((scratch.path() / "err").string());
    int raw = std::system(line.c_str());
    RunResult result;
    // -1 means the shell could not be started, and WIFEXITED fails when it was ended by a signal;
    // both leave status at -1.
    if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    result.out = ReadFile(scratch.path() / "out");
    result.err = ReadFile(scratch.path() / "err");
    return result;
}

std::string BuiltProgram(const std::string& name) {
    for (const char* sub : {"", "tools/"}) {
        fs::path candidate = fs::path(ZELT_BIN_DIR) / sub / name;
        if (fs::exists(candidate)) return candidate.string();
    }
    return (fs::path(ZELT_BIN_DIR) / name).string();
}

bool HaveProgram(const std::string& name) {
    return std::system(("command -v " + ShellQuote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

bool ReadPng(const fs::path& path, RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // The format is set after begin_read so libpng converts any PNG to 3 bytes per pixel, which
    // PNG_IMAGE_SIZE then measures; a row stride of 0 means packed rows.
    png.format = PNG_FORMAT_RGB;
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    bool ok = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

fs::path CorpusDir() {
    fs::path dir = ZELT_CORPUS_DIR;
    return fs::is_directory(dir) ? dir : fs::path();
}

}  // namespace testutil
