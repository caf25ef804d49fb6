// The script scanner: one source file in memory, handed out token by token, with an inline
// preprocessor (#define, #redefine, #undef, #include, #debug, macros with parameters), a
// symbol table shared with the parsers, and the error unwind of every parser.
#pragma once
#include <cstdarg>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

// Token kinds.
enum : i32 {
    kTokNone = 0,
    kTokEnd = 1,
    kTokLBrace = 2,
    kTokRBrace = 3,
    kTokLParen = 4,
    kTokRParen = 5,
    kTokSemicolon = 6,
    kTokComma = 7,
    kTokColon = 8,
    kTokQuote = 9,
    kTokApostrophe = 10,
    kTokDot = 11,
    kTokBackslash = 12,
    kTokPlus = 13,
    kTokMinus = 14,
    kTokStar = 15,
    kTokSlash = 16,
    kTokAnd = 18,
    kTokOr = 19,
    kTokNot = 20,
    kTokXor = 21,
    kTokPower = 22,
    kTokShr = 23,
    kTokShl = 24,
    kTokEqual = 25,
    kTokAssign = 26,
    kTokLess = 27,
    kTokGreater = 28,
    kTokLessEqual = 29,     // written =<
    kTokGreaterEqual = 30,  // written =>
    kTokNotEqual = 31,
    kTokPipeline = 32,
    kTokHandler = 33,
    kTokMain = 34,
    kTokKey = 35,
    kTokLoop = 36,
    kTokMusic = 37,
    kTokJump = 38,
    kTokEntry = 39,
    kTokFrom = 40,
    kTokIs = 41,
    kTokWith = 42,
    kTokTo = 43,
    kTokBuffer = 44,
    kTokEnable = 45,
    kTokDisable = 46,
    kTokEnabled = 47,
    kTokDisabled = 48,
    kTokBod = 49,
    kTokEod = 50,
    kTokTrigger = 51,
    kTokStart = 52,
    kTokEndWord = 53,  // the keyword `end`
    kTokColor = 54,
    kTokPosition = 55,
    kTokFile = 56,
    kTokTint = 57,
    kTokAlpha = 58,
    kTokFrames = 59,
    kTokClearZBuffer = 60,
    kTokCamera = 61,
    kTokAt = 62,
    kTokDemo = 63,
    kTokTitle = 64,
    kTokCondition = 65,
    kTokDefault = 66,
    kTokResolution = 67,
    kTokTimes = 68,
    kTokSequence = 69,
    kTokRelative = 70,
    kTokLength = 71,
    kTokDesc = 72,
    kTokVolume = 73,
    kTokPanning = 74,
    kTokFrequency = 75,
    kTokLoading = 76,
    kTokImage = 77,
    kTokInterpolate = 78,
    kTokIdentifier = 79,
    kTokNumber = 80,
    kTokFloat = 81,
};

// Symbol kinds owned by the scanner; every other kind belongs to the parser that registers it.
enum : i32 {
    kSymText = 0,
    kSymMacro = 9,
};

struct _tMacro {
    std::vector<std::string> parameters;
    std::string body;
};

// One symbol-table entry. Text defines and macros own their content; for the parsers' kinds
// `value` is their object, which the table never frees.
struct _tDefine {
    std::string name;
    i32 kind = 0;
    void* value = nullptr;
    std::string text;                // kind 0
    std::unique_ptr<_tMacro> macro;  // kind 9
};

class cScanner;
using ParseFunc = void (*)(cScanner& scanner, void* userData);

class cScanner {
public:
    // Limits of the data model; passing them is an error, never an overflow.
    static constexpr int kMessageSize = 1024;
    static constexpr int kWarningSize = 256;
    static constexpr int kTokenSize = 256;
    static constexpr int kMacroWorkSize = 4096;
    // Guards against text that keeps expanding itself (defines, macros, includes).
    static constexpr int kMaxExpansionDepth = 64;
    static constexpr size_t kMaxInsertedBytes = 8u << 20;
    static constexpr int kMaxExpressionDepth = 256;

    cScanner() = default;
    ~cScanner() = default;
    cScanner(const cScanner&) = delete;
    cScanner& operator=(const cScanner&) = delete;

    // Reads the file through OpenStream and runs parseFunc over it. True when no error was
    // raised; an error is logged as one report line.
    bool ParseFile(const char* fileName, ParseFunc parseFunc, void* userData);

    i32 NextToken();
    void Expect(i32 kind);
    void Check(i32 kind);
    std::string ReadString();
    float ReadFloat();
    i32 ReadInt();

    // Records the error and unwinds to ParseFile; returns only when no parse is running. The
    // report names the cursor's place, or for code -1 (a parser's own message) the first token
    // of the statement being read.
    void Error(i32 code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The same, reported at the first token of the statement being read whatever the code.
    void StatementError(i32 code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The same, reported at the cursor whatever the code: for a token that is not the one
    // the statement needs there.
    void CursorError(i32 code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Why the error that follows was raised, logged as one more line after its report.
    void Reason(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The current token begins a statement. A statement also begins with the first token and
    // after each `;` and `{`; after a block's `}` the statement that opened it is current
    // again. Parsers whose statements need no `;` mark each one.
    void MarkStatement();
    // "FILE(LINE,COLUMN)" of the statement being read.
    std::string StatementPlace() const;
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static const char* TokenName(i32 kind);

    // Symbols of the parsers' own kinds; the value is not owned.
    void Define(const char* name, i32 kind, void* value);
    void Redefine(const char* name, i32 kind, void* value);
    // Text defines (kind 0).
    void DefineText(const char* name, std::string text);
    void RedefineText(const char* name, std::string text);
    void Undefine(const char* name);
    _tDefine* FindDefine(const char* name);

    bool Active() const { return active; }

    char Message[kMessageSize] = {};
    i32 ErrorCode = 0;
    i32 Token = 0;
    char TokenText[kTokenSize] = {};
    i32 TokenInt = 0;
    float TokenFloat = 0;
    _tDefine* TokenDefine = nullptr;

private:
    struct Place {
        i32 line = 0;
        i32 column = 0;
    };
    // Statement starts are kept for this many nested blocks; deeper ones are only counted.
    static constexpr size_t kMaxKeptBlocks = 256;

    struct Expansion {
        size_t first;  // distances from the end of the text: [last, first) is the region
        size_t last;
        int depth;
    };

    void Reset();
    // The message, its code and the place the report names.
    void Record(Place at, i32 code, const char* format, va_list args);
    i32 ReadToken();
    void FollowStatements(i32 previous);
    char Current() const { return buffer[cursor]; }
    // Characters from the cursor (inclusive) to the terminator; 0 on the terminator.
    size_t Remaining() const { return buffer.size() - 1 - cursor; }
    char Peek() const { return Remaining() > 0 ? buffer[cursor + 1] : 0; }
    // Offsets counted from the end stay valid when text is inserted at the cursor.
    size_t Distance() const { return buffer.size() - cursor; }
    void Step();
    void CountLineBreak();
    char Advance();
    char AdvanceRaw();
    char SkipComment();
    void SkipWhitespace();
    void SkipRestOfLine();
    int ReadName(char* out, const char* tooLong);
    void Directive();
    void DefineDirective(bool redefine);
    void Include(size_t start);
    void ExpandMacro(const _tDefine& entry, size_t start);
    void ReadNumber();
    void Insert(const char* text, size_t n, size_t start);
    int DepthAt(size_t start);
    void AddDefine(std::unique_ptr<_tDefine> entry, bool redefine);

    float FloatSum();
    float FloatProduct();
    float FloatPower();
    float FloatPrimary();
    i32 IntComparison();
    i32 IntSum();
    i32 IntProduct();
    i32 IntPower();
    i32 IntShift();
    i32 IntOr();
    i32 IntAnd();
    i32 IntUnary();
    void Nest();
    void Unnest() { nesting--; }

    bool active = false;
    std::vector<std::unique_ptr<_tDefine>> symbols;
    // The unread text lies at [cursor, end) followed by a terminating zero; the space
    // before the cursor is free room that insertions fill from the back.
    std::vector<char> buffer;
    size_t cursor = 0;
    i32 line = 0;
    i32 column = 0;
    Place tokenPlace;  // where the current token begins
    Place statement;   // where the statement being read begins
    Place pending;     // the token after a `}`, which begins a statement once passed
    bool pendingStatement = false;
    std::vector<Place> blocks;  // the statements that opened the blocks being read
    i32 blockDepth = 0;
    Place reported;  // the place the error report names
    std::string reason;
    std::string fileName;
    std::vector<Expansion> expansions;
    size_t inserted = 0;
    int nesting = 0;
};

// The logbook lines a parse writes as "NAME(LINE,COLUMN) TEXT": the report of the error that
// ended it, and its warnings (debug messages are neither).
bool IsParseReport(std::string_view line);
bool IsParseWarning(std::string_view line);
