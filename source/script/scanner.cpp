/*
 * Turns script text into tokens for a parser callback and runs a small preprocessor on the way.
 * ParseFile loads the whole file into buffer behind one spare byte, marks the scanner active and
 * calls the callback, which pulls tokens through NextToken, Expect and the expression readers. The
 * error functions record a message and a place and throw ScanAbort, which ParseFile catches and
 * logs. `#define`, `#include` and macro calls splice text into buffer just ahead of the cursor
 * with Insert, while expansions tracks those regions so that nesting depth and the total of
 * inserted bytes stay bounded. FollowStatements keeps the place of the statement being read, and
 * parser errors report that place.
 */
#include "script/scanner.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/logbook.h"
#include "molt/lookup.h"

namespace {

// Thrown by Error and caught only by ParseFile: the unwind never leaves the parse.
struct ScanAbort {};

struct Keyword {
    i32 kind;
    const char* name;
};

// Symbols first, then the keywords (kinds 32 to 78) searched in this order.
const Keyword kTokenTable[] = {
    {2, "{"},          {3, "}"},           {4, "("},          {5, ")"},
    {6, ";"},          {7, ","},           {8, ":"},          {9, "\""},
    {10, "'"},         {11, "."},          {12, "\\"},        {13, "+"},
    {14, "-"},         {15, "*"},          {16, "/"},         {18, "&"},
    {19, "|"},         {20, "!"},          {21, "^"},         {22, "**"},
    {23, ">>"},        {24, "<<"},         {25, "=="},        {26, "="},
    {27, "<"},         {28, ">"},          {29, "<="},        {30, ">="},
    {31, "!="},        {32, "pipeline"},   {33, "handler"},   {34, "main"},
    {35, "key"},       {36, "loop"},       {37, "music"},     {38, "jump"},
    {39, "entry"},     {40, "from"},       {41, "is"},        {42, "with"},
    {43, "to"},        {44, "buffer"},     {45, "enable"},    {46, "disable"},
    {47, "enabled"},   {48, "disabled"},   {49, "bod"},       {50, "eod"},
    {51, "trigger"},   {52, "start"},      {53, "end"},       {54, "color"},
    {55, "position"},  {56, "file"},       {57, "tint"},      {58, "alpha"},
    {59, "frames"},    {60, "clearzbuffer"}, {61, "camera"},  {62, "at"},
    {63, "demo"},      {64, "title"},      {65, "condition"}, {66, "default"},
    {67, "resolution"}, {68, "times"},     {69, "sequence"},  {70, "relative"},
    {71, "length"},    {72, "desc"},       {73, "volume"},    {74, "panning"},
    {75, "frequency"}, {76, "loading"},    {77, "image"},     {78, "interpolate"},
};

// Any byte of 0x80 or above counts as an identifier letter, so multi-byte UTF-8 names pass whole.
bool IsIdentStart(char c) {
    unsigned char u = (unsigned char)c;
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || u >= 0x80;
}
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }
// Only space, CR and LF are blanks here.
bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// -1 marks a character that is no hex digit, which ends the hex loops.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Narrowing that saturates to infinity instead of leaving the float range.
float ToFloat(double v) {
    // Example: 1e39 saturates to infinity instead of being converted out of range.
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return float(v);
}

}  // namespace

// The fixed kinds are named first, then symbols and keywords are looked up in kTokenTable; e.g.
// kind 43 gives "to".
const char* cScanner::TokenName(i32 kind) {
    if (kind == kTokNone) return "<none>";
    if (kind == kTokEnd) return "<end of file>";
    if (kind == kTokIdentifier) return "Identifier";
    if (kind == kTokNumber) return "Number";
    if (kind == kTokFloat) return "Float";
    for (const Keyword& k : kTokenTable)
        if (k.kind == kind) return k.name;
    return "<unknown>";
}

// Clears the defines and the inserted-text bookkeeping; ParseFile resets the message, error code
// and places after calling this.
void cScanner::Reset() {
    symbols.clear();
    fileName.clear();
    buffer.clear();
    cursor = 0;
    expansions.clear();
    inserted = 0;
    nesting = 0;
    Token = kTokNone;
    TokenText[0] = 0;
    TokenDefine = nullptr;
}

bool cScanner::ParseFile(const char* name, ParseFunc parseFunc, void* userData) {
    // Refuses to start while a parse is running, since the scanner holds only one buffer and one
    // symbol table.
    if (active) return false;
    Reset();
    std::unique_ptr<TStream> stream = OpenStream(name, 0);
    if (!stream) return false;
    // A script file may be as large as all the text inserted into it.
    std::vector<u8> text;
    std::string error;
    if (!ReadWholeStream(*stream, kMaxInsertedBytes, text, error)) {
        LogWrite("Could not read %s: %s", name, error.c_str());
        return false;
    }
    stream.reset();
    // One free byte before the text (where the cursor starts) and the terminator after it.
    const size_t size = text.size();
    // Example: a 10-byte file gives a 12-byte buffer, with a blank at 0, the text at 1 to 10 and a
    // zero at 11.
    buffer.assign(size + 2, 0);
    buffer[0] = ' ';
    std::copy(text.begin(), text.end(), buffer.begin() + 1);

    cursor = 0;
    fileName = name;
    Message[0] = 0;
    ErrorCode = 0;
    reason.clear();
    line = 1;
    column = 0;
    statement = tokenPlace = {line, column};
    pendingStatement = false;
    blocks.clear();
    blockDepth = 0;
    bool failed = false;
    // An empty file runs no callback and counts as success.
    if (size > 0) {
        active = true;
        try {
            // Advance steps from the spare blank onto the first character, then NextToken reads
            // the first token for the callback.
            Advance();
            NextToken();
            if (parseFunc) parseFunc(*this, userData);
        } catch (const ScanAbort&) {
            failed = true;
            const Place at = reported;
            // Code -1 marks a parser's own message, which is logged without an error number.
            if (ErrorCode == -1)
                LogWrite("%s(%i,%i) %s\n", fileName.c_str(), at.line, at.column, Message);
            else
                LogWrite("%s(%i,%i) Error %i occured%s%s\n", fileName.c_str(), at.line, at.column, ErrorCode,
                         Message[0] ? ": " : "!", Message);
            if (!reason.empty()) LogReason("%s", reason.c_str());
        }
    }
    // This runs after success and failure alike; the defines remain until the next Reset.
    active = false;
    buffer.clear();
    buffer.shrink_to_fit();
    cursor = 0;
    expansions.clear();
    return !failed;
}

void cScanner::Record(Place at, i32 code, const char* format, va_list args) {
    // vsnprintf cuts the message to the size of Message.
    std::vsnprintf(Message, sizeof Message, format, args);
    ErrorCode = code;
    reported = at;
}

// With code -1 the place is the statement's start, and any other code uses the cursor. While
// inactive nothing is recorded or thrown, and the caller carries on.
void cScanner::Error(i32 code, const char* format, ...) {
    if (!active) return;
    va_list args;
    va_start(args, format);
    // A parser's own message is about what its statement says, which is read by now.
    Record(code == -1 ? statement : Place{line, column}, code, format, args);
    va_end(args);
    throw ScanAbort{};
}

// Only the latest reason is kept, and ParseFile logs it after the error line; a reason alone does
// not stop the parse.
void cScanner::Reason(const char* format, ...) {
    if (!active) return;
    va_list args;
    va_start(args, format);
    char text[kMessageSize];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    reason = text;
}

// Like Error, but always places the message at the statement's start.
void cScanner::StatementError(i32 code, const char* format, ...) {
    if (!active) return;
    va_list args;
    va_start(args, format);
    Record(statement, code, format, args);
    va_end(args);
    throw ScanAbort{};
}

// Like Error, but always places the message at the cursor, whatever the code.
void cScanner::CursorError(i32 code, const char* format, ...) {
    if (!active) return;
    va_list args;
    va_start(args, format);
    Record({line, column}, code, format, args);
    va_end(args);
    throw ScanAbort{};
}

namespace {

// The TEXT of a line "NAME(LINE,COLUMN) TEXT"; false for a line of another shape.
bool PlacedText(std::string_view line, std::string_view& text) {
    // Each '(' is tried in turn, so in "a(b).txt(3,14) oops" the first fails and the second gives
    // "oops".
    for (size_t open = line.find('('); open != std::string_view::npos; open = line.find('(', open + 1)) {
        size_t at = open + 1;
        auto number = [&] {
            size_t start = at;
            while (at < line.size() && IsDigit(line[at])) at++;
            return at > start;
        };
        // number() moves at past the digits, so the checks read in order: digits, a comma, digits,
        // then ") ".
        if (number() && at < line.size() && line[at++] == ',' && number() && line.substr(at, 2) == ") ") {
            text = line.substr(at + 2);
            return true;
        }
    }
    return false;
}

}  // namespace

// A placed line that is not a warning, a debug message or a reason line counts as a report of a
// failed parse.
bool IsParseReport(std::string_view line) {
    std::string_view text;
    return PlacedText(line, text) && !text.starts_with("Warning: ") && !text.starts_with("Debug message: ") &&
           !IsReasonLine(line);
}

bool IsParseWarning(std::string_view line) {
    std::string_view text;
    return PlacedText(line, text) && text.starts_with("Warning: ");
}

// Warnings are logged at the cursor place and never stop the parse.
void cScanner::Warning(const char* format, ...) {
    if (!active) return;
    char text[kWarningSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogWrite("%s(%i,%i) Warning: %s", fileName.c_str(), line, column, text);
}

// ---- character stepping ----

void cScanner::Step() {
    cursor++;
    column++;
}

// The cursor stands on CR or LF: a CR LF or LF CR pair counts as one break.
void cScanner::CountLineBreak() {
    // Example: "\r\n" takes one more step, so both bytes count as one break, while "\n\n" counts
    // twice because the second LF is not the partner of the first.
    line++;
    char c = Current();
    char other = c == '\r' ? '\n' : '\r';
    if (Peek() == other && Remaining() >= 2) Step();
    column = 0;
}

// Steps one character, then counts a line break or passes a comment that starts there, and returns
// the character now current. Stepping past the last character stops the parse with error 1.
char cScanner::Advance() {
    if (!active) return 0;
    if (Remaining() < 1) Error(1, "Unexpected end of file!");
    Step();
    char c = Current();
    if (IsBreak(c)) {
        CountLineBreak();
        return Current();
    }
    return SkipComment();
}

// A comment starting under the cursor is passed: a line comment up to its line break, a
// block comment to its end, which then reads as one blank.
char cScanner::SkipComment() {
    char c = Current();
    if (c == '/' && Peek() == '/') {
        while (!IsBreak(Current()) && Remaining() > 0) Step();
        if (IsBreak(Current())) CountLineBreak();
        return Current();
    }
    if (c == '/' && Peek() == '*') {
        // Remaining() > 1 leaves room for the step onto the closing '/'.
        while (!(Current() == '*' && Peek() == '/') && Remaining() > 1) {
            Step();
            if (IsBreak(Current())) CountLineBreak();
        }
        Step();
        // The comment reads as one blank; an unterminated one simply ends the text.
        if (Remaining() == 0) return Current();
        buffer[cursor] = ' ';
        return ' ';
    }
    return c;
}

char cScanner::AdvanceRaw() {
    if (!active) return 0;
    if (Remaining() == 0) Error(1, "Unexpected end of file!");
    Step();
    if (IsBreak(Current())) CountLineBreak();
    return Current();
}

void cScanner::SkipWhitespace() {
    while (IsBlank(Current()) && Remaining() > 0) Advance();
}

void cScanner::SkipRestOfLine() {
    while (!IsBreak(Current()) && Remaining() > 0) Advance();
}

// Collects identifier characters at the cursor; the 256th is an error with code 4.
int cScanner::ReadName(char* out, const char* tooLong) {
    int length = 0;
    while (IsIdentChar(Current())) {
        if (length == kTokenSize - 1) Error(4, "%s", tooLong);
        out[length++] = Current();
        Advance();
    }
    out[length] = 0;
    return length;
}

// ---- text insertion ----

int cScanner::DepthAt(size_t start) {
    // A region holds the distances (last, first]; text at or behind its end is done with it.
    std::erase_if(expansions, [start](const Expansion& e) { return start <= e.last; });
    int depth = 0;
    // Example: a region (100, 140] holds start 120, so text inserted for a token there counts as
    // one level deeper than that region.
    for (const Expansion& e : expansions)
        if (start > e.last && start <= e.first) depth = std::max(depth, e.depth);
    return depth;
}

// Inserts text at the cursor on behalf of the token or directive that began at distance
// start; the cursor then stands on the first inserted character.
void cScanner::Insert(const char* text, size_t n, size_t start) {
    // A name expanded inside inserted text counts one level deeper, so a define that names itself
    // stops at kMaxExpansionDepth with error 6 instead of expanding forever.
    int depth = DepthAt(start) + 1;
    if (depth > kMaxExpansionDepth) Error(6, "Expansion nested too deeply!");
    if (n == 0) return;
    // Written as a subtraction so that inserted + n cannot overflow.
    if (n > kMaxInsertedBytes - inserted) Error(6, "Out of memory!");
    inserted += n;
    if (cursor < n) {
        // Make room before the cursor: at least the inserted text, and as much again as the
        // unread text so that a series of insertions costs linear time.
        size_t unread = buffer.size() - cursor;
        // Example: inserting 50 bytes with 30 unread and the cursor at 10 gives room 100, a
        // 130-byte buffer and the cursor at 100, which becomes 50 after the copy below.
        size_t room = n + std::max(n, unread);
        try {
            std::vector<char> grown(room + unread);
            std::memcpy(grown.data() + room, buffer.data() + cursor, unread);
            buffer.swap(grown);
        } catch (const std::bad_alloc&) {
            Error(6, "Out of memory!");
        }
        cursor = room;
    }
    cursor -= n;
    std::memcpy(buffer.data() + cursor, text, n);
    // The region holds the inserted text's distances, from its first character to just past its
    // last.
    expansions.push_back({Distance(), Distance() - n, depth});
    // Inserted text that opens with a comment (an included file's header, say) reads as
    // though the cursor had stepped onto it.
    SkipComment();
}

// ---- tokens ----

i32 cScanner::NextToken() {
    // Reads the next token, then updates the statement place from the token that came before it.
    if (!active) return 0;
    const i32 previous = Token;
    ReadToken();
    FollowStatements(previous);
    return Token;
}

// A statement begins with the first token of the text and with each token after a `;` or a
// `{`. Once a block's `}` is passed, the statement that opened the block is current again:
// the token after the brace may still belong to it, and begins a new statement only when the
// parser reads on.
void cScanner::FollowStatements(i32 previous) {
    // A place held back after a `}` takes effect only now, once the parser has read past the token
    // that followed the brace.
    if (pendingStatement) {
        statement = pending;
        pendingStatement = false;
    }
    if (previous == kTokRBrace) {
        // blocks may hold fewer entries than blockDepth counts, and a `}` deeper than the kept
        // entries restores nothing.
        if (blockDepth > 0 && size_t(--blockDepth) < blocks.size()) {
            statement = blocks.back();
            blocks.pop_back();
        }
        pending = tokenPlace;
        pendingStatement = true;
    } else if ((previous == kTokNone || previous == kTokSemicolon || previous == kTokLBrace) && Token != kTokRBrace) {
        statement = tokenPlace;
    }
    if (Token == kTokLBrace) {
        // Past this depth only the count is kept; the outer statements stay as they were.
        if (blocks.size() < kMaxKeptBlocks && size_t(blockDepth) == blocks.size()) blocks.push_back(statement);
        blockDepth++;
    }
}

// Lets a parser start a statement at the current token itself, dropping any place that was held
// back.
void cScanner::MarkStatement() {
    if (!active) return;
    statement = tokenPlace;
    pendingStatement = false;
}

std::string cScanner::StatementPlace() const {
    return fileName + "(" + std::to_string(statement.line) + "," + std::to_string(statement.column) + ")";
}

// Loops because a directive or an expanded name yields no token of its own: reading resumes at the
// inserted or following text.
i32 cScanner::ReadToken() {
    for (;;) {
        SkipWhitespace();
        char c = Current();
        // `#` is seen wherever a token could start, so directives may also stand in the middle of
        // a line.
        if (c == '#') {
            Directive();
            continue;
        }
        tokenPlace = {line, column};
        // start is the token's distance, which Insert uses to find how deeply the token was
        // expanded.
        size_t start = Distance();
        switch (c) {
        case '{': Advance(); return Token = kTokLBrace;
        case '}': Advance(); return Token = kTokRBrace;
        case '(': Advance(); return Token = kTokLParen;
        case ')': Advance(); return Token = kTokRParen;
        case ';': Advance(); return Token = kTokSemicolon;
        case ',': Advance(); return Token = kTokComma;
        case ':': Advance(); return Token = kTokColon;
        case '"':
            // Raw step: a literal that begins like a comment is still text.
            AdvanceRaw();
            // The literal's text is left for ReadString, which begins at the cursor.
            return Token = kTokQuote;
        case '\'': Advance(); return Token = kTokApostrophe;
        case '.': Advance(); return Token = kTokDot;
        case '\\': Advance(); return Token = kTokBackslash;
        case '+': Advance(); return Token = kTokPlus;
        case '-': Advance(); return Token = kTokMinus;
        case '*':
            if (Advance() == '*') {
                Advance();
                return Token = kTokPower;
            }
            return Token = kTokStar;
        // `=<` and `=>` spell <= and >= here, while `<=` reads as `<` followed by `=`.
        case '=':
            switch (Advance()) {
            case '<': Advance(); return Token = kTokLessEqual;
            case '=': Advance(); return Token = kTokEqual;
            case '>': Advance(); return Token = kTokGreaterEqual;
            default: return Token = kTokAssign;
            }
        case '<':
            if (Advance() == '<') {
                Advance();
                return Token = kTokShl;
            }
            return Token = kTokLess;
        case '>':
            if (Advance() == '>') {
                Advance();
                return Token = kTokShr;
            }
            return Token = kTokGreater;
        case '!':
            if (Advance() == '=') {
                Advance();
                return Token = kTokNotEqual;
            }
            return Token = kTokNot;
        case '/': Advance(); return Token = kTokSlash;
        case '&': Advance(); return Token = kTokAnd;
        case '|': Advance(); return Token = kTokOr;
        case '^': Advance(); return Token = kTokXor;
        default: break;
        }
        if (IsIdentStart(c)) {
            ReadName(TokenText, "Too long Identifier!");
            _tDefine* entry = FindDefine(TokenText);
            // The define's text replaces the name and is scanned again, so it may hold further
            // names and directives.
            if (entry && entry->kind == kSymText) {
                std::string text = entry->text;
                Insert(text.data(), text.size(), start);
                continue;
            }
            if (entry && entry->kind == kSymMacro) {
                ExpandMacro(*entry, start);
                continue;
            }
            // Keywords match case-sensitively, comparing the first letter before the whole name;
            // symbol entries below kTokPipeline are skipped.
            for (const Keyword& k : kTokenTable)
                if (k.kind >= kTokPipeline && k.name[0] == TokenText[0] && std::strcmp(k.name, TokenText) == 0)
                    return Token = k.kind;
            // A define of any other kind gives an identifier token that carries its entry in
            // TokenDefine.
            TokenDefine = entry;
            return Token = kTokIdentifier;
        }
        // `$` starts a hex number, e.g. `$FF` gives 255; digits past the eighth wrap in 32 bits,
        // and a bare `$` gives 0.
        if (c == '$') {
            u32 value = 0;
            for (int digit; (digit = HexValue(Advance())) >= 0;) value = value * 16 + u32(digit);
            TokenInt = i32(value);
            return Token = kTokNumber;
        }
        if (IsDigit(c)) {
            ReadNumber();
            return Token;
        }
        // With nothing remaining, the cursor is on the terminating zero.
        if (Remaining() == 0) return Token = kTokEnd;
        unsigned char u = (unsigned char)c;
        Error(3, "what's this: \"%c\" (%id, %Xh)", c, int(u), unsigned(u));
        return Token = kTokNone;
    }
}

// Example: for `12.5e2` the whole part gives 12, the fraction 5/10 makes 12.5, and the exponent 2
// makes 1250.
void cScanner::ReadNumber() {
    u32 value = 0;
    while (IsDigit(Current())) {
        // Integer digits wrap in 32 bits.
        value = value * 10 + u32(Current() - '0');
        Advance();
    }
    TokenInt = i32(value);
    Token = kTokNumber;
    if (Current() == '.') {
        Token = kTokFloat;
        TokenFloat = float(TokenInt);
        float divisor = 1, fraction = 0;
        Advance();
        while (IsDigit(Current())) {
            // Digits beyond float precision are dropped before the divisor could overflow.
            if (divisor < 1e30f) {
                divisor *= 10;
                fraction = fraction * 10 + float(Current() - '0');
            }
            Advance();
        }
        TokenFloat += fraction / divisor;
    }
    if (Current() == 'E' || Current() == 'e') {
        // `3e2` has no fraction, so the float starts from the integer value.
        if (Token == kTokNumber) TokenFloat = float(TokenInt);
        Token = kTokFloat;
        Advance();
        if (Current() == '+') Advance();
        bool negative = false;
        if (Current() == '-') {
            negative = true;
            Advance();
        }
        int exponent = 0;
        while (IsDigit(Current())) {
            // Digits that would carry the exponent past 10000 are read but ignored; ToFloat then
            // saturates the result to infinity, or the product falls to 0.
            if (exponent < 10000) exponent = exponent * 10 + (Current() - '0');
            Advance();
        }
        TokenFloat = ToFloat(double(TokenFloat) * std::pow(10.0, negative ? -exponent : exponent));
    }
}

void cScanner::Check(i32 kind) {
    if (!active) return;
    // An integer where a float is wanted is accepted and widened in place, so Expect(kTokFloat)
    // takes `3`.
    if (kind == kTokFloat && Token == kTokNumber) {
        Token = kTokFloat;
        TokenFloat = float(TokenInt);
    }
    if (Token != kind) Error(2, "%s expected, but found %s!", TokenName(kind), TokenName(Token));
}

void cScanner::Expect(i32 kind) {
    if (!active) return;
    Check(kind);
    NextToken();
}

// Called with the opening quote as Token and the cursor on the first character of the text; it
// returns after reading the token that follows the closing quote.
std::string cScanner::ReadString() {
    if (!active) return {};
    if (Token != kTokQuote) Error(102, "'\"' expected!");
    std::string result;
    while (Current() != '"') {
        char c = Current();
        if (c == '\\') {
            c = AdvanceRaw();
            switch (c) {
            case 'a': c = 7; break;
            case 'b': c = 8; break;
            case 'f': c = 12; break;
            case 'n': c = 10; break;
            case 'r': c = 13; break;
            case 't': c = 9; break;
            case 'v': c = 11; break;
            case 'x': {
                // Hex escape: every following hex digit, the byte is the low 8 bits.
                unsigned value = 0;
                while (HexValue(Peek()) >= 0) value = (value * 16 + unsigned(HexValue(AdvanceRaw()))) & 0xFF;
                c = char(value);
                break;
            }
            default:
                // Any other escaped character, such as `\"` or `\\`, stands for itself.
                if (c >= '0' && c <= '7') {
                    // Octal escape: up to three digits.
                    unsigned value = unsigned(c - '0');
                    // Example: `\101` gives 65, and `\1019` gives 65 followed by '9'.
                    for (int i = 1; i < 3 && Peek() >= '0' && Peek() <= '7'; i++)
                        value = value * 8 + unsigned(AdvanceRaw() - '0');
                    c = char(value & 0xFF);
                }
                break;
            }
        }
        // A zero byte would end the string for every caller: it is left out.
        if (c != 0) result += c;
        AdvanceRaw();
    }
    // Steps over the closing quote, then reads the next token.
    Advance();
    NextToken();
    return result;
}

// ---- preprocessor ----

void cScanner::Directive() {
    // start is taken at the `#`, so an included file counts at the expansion depth of the
    // directive.
    size_t start = Distance();
    Advance();
    char name[kTokenSize];
    ReadName(name, "Too long meta directive!");
    // `#debug` logs the rest of its line at the place where that line ends.
    if (std::strcmp(name, "debug") == 0) {
        SkipWhitespace();
        std::string text;
        while (!IsBreak(Current()) && Remaining() > 0) {
            text += Current();
            Advance();
        }
        LogWrite("%s(%i,%i) Debug message: %s", fileName.c_str(), line, column, text.c_str());
    } else if (std::strcmp(name, "define") == 0) {
        DefineDirective(false);
    } else if (std::strcmp(name, "redefine") == 0) {
        DefineDirective(true);
    } else if (std::strcmp(name, "undef") == 0) {
        SkipWhitespace();
        if (!IsIdentStart(Current())) Error(9, "Identifier expected!");
        char symbol[kTokenSize];
        ReadName(symbol, "Too long Identifier!");
        // Anything after the name on the line is ignored.
        SkipRestOfLine();
        Undefine(symbol);
    } else if (std::strcmp(name, "include") == 0) {
        Include(start);
    } else {
        Error(5, "Unknown meta directive: %s!", name);
    }
}

// `#define NAME(a, b) body` makes a macro whose body is the rest of the line, and `#define NAME
// text` makes a text define.
void cScanner::DefineDirective(bool redefine) {
    SkipWhitespace();
    if (!IsIdentStart(Current())) Error(9, "Identifier expected!");
    char name[kTokenSize];
    ReadName(name, "Too long Identifier!");
    auto entry = std::make_unique<_tDefine>();
    entry->name = name;
    // The `(` must follow the name directly; with a blank in between, it begins the define's text
    // instead.
    if (Current() == '(') {
        auto macro = std::make_unique<_tMacro>();
        do {
            Advance();
            SkipWhitespace();
            char parameter[kTokenSize];
            ReadName(parameter, "Too long Identifier!");
            macro->parameters.emplace_back(parameter);
            SkipWhitespace();
        } while (Current() == ',');
        if (Current() != ')') Error(30, "\")\" expected!");
        Advance();
        SkipWhitespace();
        while (!IsBreak(Current()) && Remaining() > 0) {
            macro->body += Current();
            Advance();
        }
        entry->kind = kSymMacro;
        entry->macro = std::move(macro);
    } else {
        // The text starts right after the name and runs to the end of the line; a name that
        // ends its line takes the whole next line.
        std::string text;
        if (Remaining() > 0) {
            // The character right after the name is kept unless it is a break, so `#define A 5`
            // keeps " 5" with its leading blank.
            if (!IsBreak(Current())) text += Current();
            Advance();
            while (!IsBreak(Current()) && Remaining() > 0) {
                text += Current();
                Advance();
            }
        }
        entry->kind = kSymText;
        entry->text = std::move(text);
    }
    // With redefine an existing name is replaced; without it a duplicate is error 7.
    AddDefine(std::move(entry), redefine);
}

void cScanner::Include(size_t start) {
    SkipWhitespace();
    char name[kTokenSize];
    int length = 0;
    // A file name may hold identifier characters, `\\`, `.` and `:`; anything else, such as `/` or
    // a blank, ends the name.
    for (char c = Current(); IsIdentChar(c) || c == '\\' || c == '.' || c == ':'; c = Advance()) {
        if (length == kTokenSize - 1) Error(4, "Too long file name!");
        name[length++] = c;
    }
    name[length] = 0;
    SkipRestOfLine();
    std::unique_ptr<TStream> stream = OpenStream(name, 0);
    if (!stream) Error(6, "Could not open include file!");
    std::vector<u8> text;
    std::string error;
    // The file is read with whatever the inserted-byte cap still allows, and Insert checks the cap
    // again.
    if (!ReadWholeStream(*stream, kMaxInsertedBytes - inserted, text, error))
        Error(6, "Could not read include file: %s!", error.c_str());
    stream.reset();
    // The file's text is inserted at the cursor, after the rest of the directive line.
    Insert(reinterpret_cast<const char*>(text.data()), text.size(), start);
}

void cScanner::ExpandMacro(const _tDefine& entry, size_t start) {
    // The macro name must be followed directly by `(`; the expansion replaces the name together
    // with its argument list.
    if (Current() != '(') Error(30, "\"(\" expected!");
    // The entry cannot change while the call is read; copy what the expansion needs anyway.
    const std::vector<std::string> parameters = entry.macro->parameters;
    const std::string body = entry.macro->body;
    std::vector<std::string> arguments;
    do {
        Advance();
        SkipWhitespace();
        std::string argument;
        bool inLiteral = false;
        char previous = 0;
        // Commas and `)` inside a quoted literal do not end the argument.
        while (inLiteral || (Current() != ')' && Current() != ',')) {
            if (argument.size() == size_t(kTokenSize - 1)) Error(4, "Too long macro parameter!");
            char c = Current();
            argument += c;
            if (c == '"' && previous != '\\') inLiteral = !inLiteral;
            previous = c;
            if (inLiteral)
                AdvanceRaw();
            else
                Advance();
        }
        while (!argument.empty() && IsBlank(argument.back())) argument.pop_back();
        arguments.push_back(std::move(argument));
        SkipWhitespace();
    } while (Current() == ',');
    Advance();  // the ')'

    if (body.size() >= size_t(kMacroWorkSize)) Error(4, "Too long macro expansion!");
    // The whole call is read before the count is checked.
    if (parameters.size() != arguments.size())
        Error(51, "Parameter count is not equal to definition of macro!");

    std::string result;
    size_t i = 0;
    while (i < body.size()) {
        char c = body[i];
        // Quoted parts of the body are copied as they stand, with no parameters replaced inside
        // them.
        if (c == '"') {
            size_t end = i + 1;
            while (end < body.size() && !(body[end] == '"' && body[end - 1] != '\\')) end++;
            end = std::min(end + 1, body.size());
            result.append(body, i, end - i);
            i = end;
        } else if (IsIdentStart(c)) {
            size_t end = i + 1;
            while (end < body.size() && IsIdentChar(body[end])) end++;
            std::string_view word(body.data() + i, end - i);
            size_t p = 0;
            while (p < parameters.size() && parameters[p] != word) p++;
            // Only whole words are replaced: with a parameter a, the body word `ab` is kept.
            if (p < parameters.size())
                result += arguments[p];
            else
                result += word;
            i = end;
        } else {
            result += c;
            i++;
        }
        if (result.size() >= size_t(kMacroWorkSize)) Error(4, "Too long macro expansion!");
    }
    // Inserted with the macro name's start, so macros called in its arguments or body nest one
    // level deeper.
    Insert(result.data(), result.size(), start);
}

// ---- symbol table ----

_tDefine* cScanner::FindDefine(const char* name) {
    // Linear search in definition order; nothing is found while inactive.
    if (!active || !name) return nullptr;
    std::string_view wanted(name);
    for (const auto& entry : symbols)
        if (entry->name == wanted) return entry.get();
    return nullptr;
}

void cScanner::AddDefine(std::unique_ptr<_tDefine> entry, bool redefine) {
    _tDefine* existing = FindDefine(entry->name.c_str());
    // A duplicate without redefine stops the parse with error 7.
    if (existing && !redefine) Error(7, "%s was already defined!", entry->name.c_str());
    if (existing) {
        // The entry keeps its place, so pointers to it stay valid.
        existing->kind = entry->kind;
        existing->value = entry->value;
        existing->text = std::move(entry->text);
        existing->macro = std::move(entry->macro);
        return;
    }
    try {
        symbols.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        Error(6, "Out of memory!");
    }
}

void cScanner::Define(const char* name, i32 kind, void* value) {
    if (!active) return;
    auto entry = std::make_unique<_tDefine>();
    entry->name = name;
    entry->kind = kind;
    entry->value = value;
    AddDefine(std::move(entry), false);
}

void cScanner::Redefine(const char* name, i32 kind, void* value) {
    if (!active) return;
    auto entry = std::make_unique<_tDefine>();
    entry->name = name;
    entry->kind = kind;
    entry->value = value;
    AddDefine(std::move(entry), true);
}

void cScanner::DefineText(const char* name, std::string text) {
    if (!active) return;
    auto entry = std::make_unique<_tDefine>();
    entry->name = name;
    entry->text = std::move(text);
    AddDefine(std::move(entry), false);
}

void cScanner::RedefineText(const char* name, std::string text) {
    if (!active) return;
    auto entry = std::make_unique<_tDefine>();
    entry->name = name;
    entry->text = std::move(text);
    AddDefine(std::move(entry), true);
}

void cScanner::Undefine(const char* name) {
    if (!active) return;
    for (auto it = symbols.begin(); it != symbols.end(); ++it) {
        if ((*it)->name == name) {
            // TokenDefine is cleared when it points at the entry being removed, since erasing
            // destroys that entry.
            if (TokenDefine == it->get()) TokenDefine = nullptr;
            symbols.erase(it);
            return;
        }
    }
    // Undefining a name that was never defined is error 7.
    Error(7, "%s was not defined!", name);
}
