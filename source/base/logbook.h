// The logbook error.txt: written only in debug mode, one open-append-close per line so
// that nothing already logged is lost by a crash.
#pragma once
#include <ctime>
#include <functional>
#include <string_view>

// printf-style; writes one line (a newline is added) when debug mode is on.
void LogWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Why a file or a word was refused: one line "Reason: TEXT" right after the message that
// reports the refusal. The failure reports on standard error keep these lines.
void LogReason(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool IsReasonLine(std::string_view line);

void SetDebugMode(bool on);
bool DebugMode();

// Deletes error.txt and starts it anew with the header lines, the launch time among them;
// false when it cannot be written.
bool LogbookCreate(const std::tm& launchTime);

// --log: copy every logbook line to standard error as well.
void SetLogEcho(bool on);
bool LogEcho();

// Observer for tests: receives every formatted line, debug mode or not. Empty to remove.
void SetLogObserver(std::function<void(std::string_view)> observer);
