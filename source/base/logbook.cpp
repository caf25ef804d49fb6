/*
 * Keeps the logging switches in file-scope state and sends each formatted line to up to three
 * places. The observer gets it without a newline, standard error gets it when echo is on, and
 * error.txt gets it in debug mode, with the file opened and closed per line. LogWrite and
 * LogReason return before formatting when no place would take the line.
 */
#include "base/logbook.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
const char* const kLogbookName = "error.txt";
bool g_debugMode = false;
bool g_echo = false;
std::function<void(std::string_view)> g_observer;

void Append(const char* text) {
    // When the file cannot be opened, the line is dropped without notice.
    if (std::FILE* file = std::fopen(kLogbookName, "ab")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}
}  // namespace

void SetDebugMode(bool on) { g_debugMode = on; }
bool DebugMode() { return g_debugMode; }
void SetLogEcho(bool on) { g_echo = on; }
bool LogEcho() { return g_echo; }
void SetLogObserver(std::function<void(std::string_view)> observer) { g_observer = std::move(observer); }

bool LogbookCreate(const std::tm& launchTime) {
    // Removed first so the new file holds only this launch's lines.
    std::remove(kLogbookName);
    std::FILE* file = std::fopen(kLogbookName, "wb");
    if (!file) return false;
    std::fclose(file);
    // The layout of ctime, line end included.
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y\n", &launchTime);
    Append(" ZELT2 Win32 Viewer - Error Logbook\n");
    Append("------------------------------------\n\n");
    Append((std::string("Launch time: ") + stamp + "\n").c_str());
    return true;
}

namespace {
void LogLine(const char* prefix, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // A copy is used to measure the length, since the first vsnprintf uses up its va_list.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative length (a format failure) gives empty text, yet the prefix still goes out.
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    // size + 1 lets vsnprintf write its terminating zero into the string's own terminator slot.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    std::string line = prefix + text;
    if (g_observer) g_observer(line);
    line += '\n';
    if (g_echo) std::fputs(line.c_str(), stderr);
    if (g_debugMode) Append(line.c_str());
}

constexpr std::string_view kReasonPrefix = "Reason: ";
}  // namespace

void LogWrite(const char* format, ...) {
    if (!g_debugMode && !g_echo && !g_observer) return;
    va_list args;
    va_start(args, format);
    LogLine("", format, args);
    va_end(args);
}

void LogReason(const char* format, ...) {
    if (!g_debugMode && !g_echo && !g_observer) return;
    va_list args;
    va_start(args, format);
    LogLine(kReasonPrefix.data(), format, args);
    va_end(args);
}

bool IsReasonLine(std::string_view line) { return line.starts_with(kReasonPrefix); }
