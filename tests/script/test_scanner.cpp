/*
 * Tests the scanner's tokens, preprocessor, string reading, error reports and symbol table. Most
 * tests go through ParseText, which runs a callback over a text named t.zs with extra in-memory
 * files for #include; others call cScanner::ParseFile with MemFiles. Tokens renders the token
 * stream as strings: "id:" for identifiers, "n:" for integers, "f:" for floats with six decimals,
 * and the spelling itself for punctuation and keywords. Error tests compare the code, the message
 * and the log lines, whose shapes IsParseReport and IsParseWarning recognise.
 */
#include <gmock/gmock.h>
#include <cstring>
#include <gtest/gtest.h>

#include "script/scanner.h"
#include "scriptrun.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// others maps include-file names to their contents; a failed parse is reported here so callers
// only compare tokens.
std::vector<std::string> TokensOf(const std::string& text, const std::map<std::string, std::string>& others = {}) {
    std::vector<std::string> tokens;
    ParseResult r = ParseText(text, [&](cScanner& s) { tokens = Tokens(s); }, others);
    EXPECT_TRUE(r.ok) << text << ": " << r.code << " " << r.message;
    return tokens;
}

struct TokenCase {
    const char* text;
    std::vector<std::string> tokens;
};

TEST(Scanner, TokenTable) {
    // Two-character comparisons are spelled with `=` first: "=<" is one less-or-equal token shown
    // as "<=", while "<=" splits into `<` and `=`. Numbers never start with `.` or `-`. `$` starts
    // a hexadecimal number, and a lone `$` is 0. 4294967297 wraps to 1 modulo 2^32. Keywords are
    // case sensitive, and a byte above 127 may appear in an identifier.
    const TokenCase cases[] = {
        {"a=<b", {"id:a", "<=", "id:b"}},
        {"a<=b", {"id:a", "<", "=", "id:b"}},
        {"a=>b a>=b", {"id:a", ">=", "id:b", "id:a", ">", "=", "id:b"}},
        {"== = != ! ** * << < >> > / & | ^", {"==", "=", "!=", "!", "**", "*", "<<", "<", ">>", ">", "/", "&", "|", "^"}},
        {"* * < <", {"*", "*", "<", "<"}},
        {"{}();,:'.\\+-", {"{", "}", "(", ")", ";", ",", ":", "'", ".", "\\", "+", "-"}},
        {"1.5e-2", {"f:0.015000"}},
        {"2E3 7. 1.25E+1", {"f:2000.000000", "f:7.000000", "f:12.500000"}},
        {"$1F $ $ff", {"n:31", "n:0", "n:255"}},
        {".5", {".", "n:5"}},
        {"-3", {"-", "n:3"}},
        {"4294967297", {"n:1"}},
        {"a/**/b a/* x\n y */b", {"id:a", "id:b", "id:a", "id:b"}},
        {"x // comment\ny//z", {"id:x", "id:y"}},
        {"loop Loop _x9 \xE4h", {"loop", "id:Loop", "id:_x9", "id:\xE4h"}},
        {"interpolate relative demo", {"interpolate", "relative", "demo"}},
    };
    for (const TokenCase& c : cases) EXPECT_THAT(TokensOf(c.text), ElementsAreArray(c.tokens)) << c.text;
}

TEST(Scanner, LongFractionStaysFinite) {
    // Fifty fractional digits must still give a finite float, printed as 0.333333.
    std::vector<std::string> tokens = TokensOf("0.33333333333333333333333333333333333333333333333333");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0], "f:0.333333");
}

TEST(Scanner, Preprocessor) {
    // Expansion happens at use, so A may name a B defined later. A parameter is replaced only as a
    // whole identifier, not inside ab or a quoted "a". An empty body makes the name vanish, and a
    // `//` comment after the body is dropped. #redefine also works on an undefined name, and an
    // included file's text is read in place of its directive.
    const TokenCase cases[] = {
        {"#define W 320\nW/2", {"n:320", "/", "n:2"}},
        {"#define loop 5\nloop", {"n:5"}},
        {"#define X\n5;\nX", {"n:5", ";"}},
        {"#define X=1\nX", {"=", "n:1"}},
        {"#define SQ(a) a*a\nSQ(3)", {"n:3", "*", "n:3"}},
        {"#define ADD( a , b ) (a+b)\nADD( 1 , 2 )", {"(", "n:1", "+", "n:2", ")"}},
        {"#define P(a) ab a \"a\"\nP(1)", {"id:ab", "n:1", "\"", "id:a", "\""}},
        {"#define A 1\n#redefine A 2\nA", {"n:2"}},
        {"#redefine B 3\nB", {"n:3"}},
        {"#define A 1\n#undef A\nA", {"id:A"}},
        {"#define A B\n#define B 7\nA", {"n:7"}},
        {"#define E \nE E x", {"id:x"}},
        {"#define F() 9\nF()", {"n:9"}},
        {"#include inc.zs\nb", {"id:a", "id:b"}},
        // Inserted text that opens with a comment reads like any other comment.
        {"#include note.zs\nb", {"id:a", "id:b"}},
        {"#include block.zs\nb", {"id:a", "id:b"}},
        {"#define C // c\nC 1", {"n:1"}},
    };
    for (const TokenCase& c : cases)
        EXPECT_THAT(TokensOf(c.text, {{"inc.zs", "a"}, {"note.zs", "// header\n#define A a\nA"},
                                      {"block.zs", "/* header */a"}}),
                    ElementsAreArray(c.tokens))
            << c.text;
}

TEST(Scanner, MacroArgumentLiterals) {
    std::vector<std::string> strings;
    // A quoted argument keeps its comma and `)` instead of ending the argument list; the body "b
    // a" puts the number 2 first, then the string.
    ParseResult r = ParseText("#define F(a,b) b a\nF(\"x,)\", 2)", [&](cScanner& s) {
        EXPECT_EQ(s.Token, kTokNumber);
        s.NextToken();
        strings.push_back(s.ReadString());
        s.Check(kTokEnd);
    });
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_THAT(strings, ElementsAre("x,)"));
}

TEST(Scanner, Strings) {
    std::vector<std::string> strings;
    ParseResult r = ParseText(
        "\"plain\" \"a\\tb\\n\\\\\\\"\\'\\q\" \"\\101\\x42\\0\" \"//not a comment\" \"two\nlines\";",
        [&](cScanner& s) {
            while (s.Token == kTokQuote) strings.push_back(s.ReadString());
            // Confirms each ReadString left the token after its closing quote current.
            s.Expect(kTokSemicolon);
        });
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_THAT(strings, ElementsAre("plain", "a\tb\n\\\"'q", "AB", "//not a comment", "two\nlines"));
}

struct ErrorCase {
    std::string text;
    i32 code;
    const char* message;
};

TEST(Scanner, Errors) {
    // Identifiers, directive names, file names and macro arguments fail at 256 characters. A
    // 4096-character body fails, and so does the expansion of a short body that repeats a
    // 250-character argument 17 times (4250 characters).
    std::string longName(256, 'a');
    std::string longArgument = "#define M(a) a\nM(" + std::string(256, 'x') + ")";
    std::string longBody = "#define M(a) " + std::string(4096, 'x') + "\nM(1)";
    std::string longExpansion = "#define M(a) a a a a a a a a a a a a a a a a a\nM(" + std::string(250, 'y') + ")";
    // "# define" with a space reads an empty directive name, a space between a macro name and `(`
    // is an error, and an argument with its own parentheses is expected to fail with code 51.
    const ErrorCase cases[] = {
        {"a\tb", 3, "what's this: \"\t\" (9d, 9h)"},
        {"a % b", 3, "what's this: \"%\" (37d, 25h)"},
        {"# define X 1", 5, "Unknown meta directive: !"},
        {"#pragma", 5, "Unknown meta directive: pragma!"},
        {"#define SQ(a) a*a\nSQ (3)", 30, "\"(\" expected!"},
        {"#define SQ(a) a*a\nSQ(1,2)", 51, "Parameter count is not equal to definition of macro!"},
        {"#define f(a,b) a b\nf((1),2)", 51, "Parameter count is not equal to definition of macro!"},
        {"#define M(a b) a\n", 30, "\")\" expected!"},
        {"#define M(a) a\nM(1", 1, "Unexpected end of file!"},
        {"#undef Q", 7, "Q was not defined!"},
        {"#define A 1\n#define A 2", 7, "A was already defined!"},
        {"#define 1", 9, "Identifier expected!"},
        {"#undef", 9, "Identifier expected!"},
        {"#include nothere.zs", 6, "Could not open include file!"},
        {"#define X X\nX", 6, "Expansion nested too deeply!"},
        {"#define X a X\nX", 6, "Expansion nested too deeply!"},
        {"#define M(a) M(a)\nM(1)", 6, "Expansion nested too deeply!"},
        {"#include self.zs", 6, "Expansion nested too deeply!"},
        {"#include ping.zs", 6, "Expansion nested too deeply!"},
        {longName, 4, "Too long Identifier!"},
        {"#" + longName, 4, "Too long meta directive!"},
        {"#include " + longName, 4, "Too long file name!"},
        {longArgument, 4, "Too long macro parameter!"},
        {longBody, 4, "Too long macro expansion!"},
        {longExpansion, 4, "Too long macro expansion!"},
    };
    // self.zs includes itself, and ping.zs and pong.zs include each other, so both must stop with
    // the nesting error instead of recursing without end.
    const std::map<std::string, std::string> files = {
        {"self.zs", "x\n#include self.zs\n"}, {"ping.zs", "#include pong.zs\n"}, {"pong.zs", "#include ping.zs\n"}};
    for (const ErrorCase& c : cases) {
        ParseResult r = ParseText(c.text, [](cScanner& s) { Tokens(s); }, files);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        // Each failure must leave exactly one log line.
        EXPECT_EQ(r.log.size(), 1u) << c.text;
    }
}

TEST(Scanner, ExponentialExpansionStopsAtMemoryLimit) {
    // L10 expands to 10^10 copies of x, since each of the ten levels repeats the one below ten
    // times; the scan must end with "Out of memory!" rather than run on.
    std::string text = "#define L0 x\n";
    for (int i = 1; i <= 10; i++) {
        text += "#define L" + std::to_string(i) + " ";
        for (int k = 0; k < 10; k++) text += "L" + std::to_string(i - 1) + " ";
        text += "\n";
    }
    text += "L10";
    ParseResult r = ParseText(text, [](cScanner& s) {
        while (s.Token != kTokEnd) s.NextToken();
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.message, "Out of memory!");
}

TEST(Scanner, LengthLimits) {
    // 255 is the longest identifier and macro argument accepted, one short of the lengths that
    // fail in Scanner.Errors.
    std::string name255(255, 'a');
    EXPECT_THAT(TokensOf(name255), ElementsAre("id:" + name255));
    std::string argument255 = "#define M(a) a\nM(" + std::string(255, 'x') + ")";
    EXPECT_THAT(TokensOf(argument255), ElementsAre("id:" + std::string(255, 'x')));
}

TEST(Scanner, ReportLines) {
    struct Case {
        const char* text;
        std::function<void(cScanner&)> body;
        const char* line;
    };
    const Case cases[] = {
        {"#undef Q", [](cScanner&) {}, "t.zs(1,9) Error 7 occured: Q was not defined!\n"},
        {"ok\n\tx", [](cScanner& s) { Tokens(s); }, "t.zs(2,1) Error 3 occured: what's this: \"\t\" (9d, 9h)\n"},
        {"ok\r\n\tx", [](cScanner& s) { Tokens(s); }, "t.zs(2,1) Error 3 occured: what's this: \"\t\" (9d, 9h)\n"},
        {"ok\n\r\n\r\tx", [](cScanner& s) { Tokens(s); }, "t.zs(3,1) Error 3 occured: what's this: \"\t\" (9d, 9h)\n"},
        {"abc", [](cScanner& s) { s.Error(-1, "Own message"); }, "t.zs(1,1) Own message\n"},
        {"abc", [](cScanner& s) { s.Error(12, "%s", ""); }, "t.zs(1,4) Error 12 occured!\n"},
        {"a ;", [](cScanner& s) { s.Expect(kTokIdentifier), s.Expect(kTokComma); },
         "t.zs(1,4) Error 2 occured: , expected, but found ;!\n"},
        // Inserted line breaks count; the directive's own break is passed twice.
        {"#include two.zs\n\tx", [](cScanner& s) { Tokens(s); },
         "t.zs(5,1) Error 3 occured: what's this: \"\t\" (9d, 9h)\n"},
    };
    for (const Case& c : cases) {
        // two.zs supplies the two inserted lines that the last case counts.
        ParseResult r = ParseText(c.text, c.body, {{"two.zs", "a\nb\n"}});
        EXPECT_FALSE(r.ok);
        EXPECT_THAT(r.log, ElementsAre(c.line)) << c.text;
        EXPECT_TRUE(IsParseReport(c.line)) << c.line;
        EXPECT_FALSE(IsParseWarning(c.line)) << c.line;
    }
}

// A parser's own message (code -1) and a statement error name the first token of the
// statement being read, wherever the cursor has got to; other codes name the cursor.
TEST(Scanner, StatementPlaces) {
    // Reads up to and including the token `at`, then raises the error.
    auto upTo = [](const char* at, std::function<void(cScanner&)> raise) {
        // Leaves the token after `at` current, as a parser would be after reading that identifier.
        return [at, raise](cScanner& s) {
            while (s.Token != kTokEnd && !(s.Token == kTokIdentifier && !std::strcmp(s.TokenText, at))) s.NextToken();
            s.NextToken();
            raise(s);
        };
    };
    auto own = [](cScanner& s) { s.Error(-1, "Own"); };
    auto statement = [](cScanner& s) { s.StatementError(114, "Failed!"); };
    struct Case {
        const char* text;
        std::function<void(cScanner&)> body;
        const char* line;
    } cases[] = {
        {"a b;\n  c d;\n", upTo("d", own), "t.zs(2,3) Own\n"},
        {"a b;\n  c d;\n", upTo("d", statement), "t.zs(2,3) Error 114 occured: Failed!\n"},
        {"a b;\n  c d;\n", upTo("d", [](cScanner& s) { s.Error(2, "Cursor"); }), "t.zs(3,0) Error 2 occured: Cursor\n"},
        // A statement runs over lines and ends before its `;` is read.
        {"x { a\n  (1 +\n 2) ; }", upTo("a", [](cScanner& s) {
             s.ReadInt();
             s.Error(-1, "Own");
         }),
         "t.zs(1,5) Own\n"},
        // The statement's `;` is the current token: still the statement it ends.
        {"x { a b; }", upTo("b", own), "t.zs(1,5) Own\n"},
        // The `}` of an inner block is the current token: the last statement inside it.
        {"x { a { b c } d; }", upTo("c", own), "t.zs(1,9) Own\n"},
        // Once past the `}`, the statement that opened the block, until the parser reads on.
        {"x { a { b c }\n d; }", upTo("c", [](cScanner& s) {
             s.NextToken();
             s.Error(-1, "Own");
         }),
         "t.zs(1,5) Own\n"},
        {"x { a { b c }\n d e; }", upTo("d", own), "t.zs(2,2) Own\n"},
        {"x { a { b c } }\ny z;", upTo("c", [](cScanner& s) {
             s.NextToken();
             s.NextToken();
             s.Error(-1, "Own");
         }),
         "t.zs(1,1) Own\n"},
        // Statements without `;` are marked by their parser.
        {"x { a 1\n b 2\n }", upTo("b", [](cScanner& s) {
             s.ReadInt();
             s.Error(-1, "Own");
         }),
         "t.zs(1,5) Own\n"},
        {"x { a 1\n b 2\n }", [](cScanner& s) {
             while (std::strcmp(s.TokenText, "b") != 0) s.NextToken();
             // MarkStatement starts a new statement at the current token b, so the later report
             // names (2,2) instead of the block's first statement at (1,5).
             s.MarkStatement();
             s.NextToken();
             s.ReadInt();
             s.Error(-1, "Own");
         },
         "t.zs(2,2) Own\n"},
    };
    // In the Cursor case, the place reported for code 2 is (3,0), beyond the `;` that is current,
    // while codes -1 and 114 name d's statement at (2,3).
    for (const Case& c : cases) {
        ParseResult r = ParseText(c.text, c.body);
        EXPECT_FALSE(r.ok);
        EXPECT_THAT(r.log, ElementsAre(c.line)) << c.text;
    }
    // Blocks nested deeper than the kept statements still find their way out.
    std::string deep = "x ";
    for (int i = 0; i < 300; i++) deep += "{ ";
    for (int i = 0; i < 300; i++) deep += "} ";
    // With 300 open blocks, the report for y still names x at (1,1), the same place as the shallow
    // case where the parser has not read on.
    ParseResult r = ParseText(deep + "\ny z;", [](cScanner& s) {
        while (std::strcmp(s.TokenText, "y") != 0) s.NextToken();
        s.Error(-1, "Own");
    });
    EXPECT_THAT(r.log, ElementsAre("t.zs(1,1) Own\n"));
}

// The player picks a parse's report and warnings out of everything else the logbook holds.
TEST(Scanner, ReportAndWarningLinesAreKnownByTheirShape) {
    // The #debug line and the warning both reach the log; only the warning counts as a warning
    // line, and neither counts as a report.
    ParseResult r = ParseText("#debug note\nx", [](cScanner& s) {
        s.Warning("look (1,2) here");
        Tokens(s);
    });
    ASSERT_EQ(r.log.size(), 2u);
    // A report needs a name, both numbers in parentheses and a space before Error; the name may
    // itself contain parentheses and backslashes.
    struct Case {
        std::string line;
        bool report, warning;
    } cases[] = {
        {r.log[0], false, false},  // the debug message
        {r.log[1], false, true},
        {"scripts\\a(2).zs(12,0) Error 5 occured: x", true, false},
        {"a.zs(1,2)Error 5 occured: x", false, false},
        {"a.zs(1,) x", false, false},
        {"a.zs(,2) x", false, false},
        {"(demo.ini) Fatal error: No demos enlisted!", false, false},
        {"Loading sample \"hit.wav\"...", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsParseReport(c.line), c.report) << c.line;
        EXPECT_EQ(IsParseWarning(c.line), c.warning) << c.line;
    }
}

TEST(Scanner, MessageAndWarningAreCut) {
    // 5000 characters exceed both limits: messages keep at most 1023 characters and the logged
    // warning text at most 255.
    std::string huge(5000, 'm');
    ParseResult r = ParseText("x", [&](cScanner& s) {
        s.Warning("%s", huge.c_str());
        s.Error(-1, "%s", huge.c_str());
    });
    EXPECT_EQ(r.message, std::string(1023, 'm'));
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[0], "t.zs(1,2) Warning: " + std::string(255, 'm'));
}

TEST(Scanner, DebugDirective) {
    ParseResult r = ParseText("#debug hello world\nx", [](cScanner& s) { Tokens(s); });
    EXPECT_TRUE(r.ok);
    // #debug logs its text with the place at the start of the next line and, unlike error reports,
    // without a trailing line break.
    EXPECT_THAT(r.log, ElementsAre("t.zs(2,0) Debug message: hello world"));
}

TEST(Scanner, ExpectConvertsNumberToFloat) {
    ParseResult r = ParseText("3 4", [](cScanner& s) {
        // Check(kTokFloat) turns the current integer 3 into a float token without moving on;
        // Expect then consumes it. Reading past the end keeps returning kTokEnd.
        s.Check(kTokFloat);
        EXPECT_EQ(s.Token, kTokFloat);
        EXPECT_EQ(s.TokenFloat, 3.0f);
        s.Expect(kTokFloat);
        s.Expect(kTokNumber);
        EXPECT_EQ(s.NextToken(), kTokEnd);
        EXPECT_EQ(s.NextToken(), kTokEnd);
    });
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(Scanner, SymbolTable) {
    int object = 0;
    ParseResult r = ParseText("thing other", [&](cScanner& s) {
        EXPECT_EQ(s.TokenDefine, nullptr);
        // Define attaches a kind and a value to a name; once an identifier with that name is read,
        // TokenDefine points to its entry. Redefine changes that entry in place, Undefine clears
        // TokenDefine, and a second Define of one name ends the parse with code 7.
        s.Define("other", 5, &object);
        s.Expect(kTokIdentifier);
        ASSERT_NE(s.TokenDefine, nullptr);
        EXPECT_EQ(s.TokenDefine->kind, 5);
        EXPECT_EQ(s.TokenDefine->value, &object);
        _tDefine* entry = s.TokenDefine;
        s.Define("more", 6, nullptr);  // later entries leave earlier ones in place
        EXPECT_EQ(s.FindDefine("other"), entry);
        s.Redefine("other", 6, nullptr);
        EXPECT_EQ(entry->kind, 6);
        s.Undefine("other");
        EXPECT_EQ(s.TokenDefine, nullptr);
        EXPECT_EQ(s.FindDefine("other"), nullptr);
        s.DefineText("T", "42");
        EXPECT_EQ(s.FindDefine("T")->text, "42");
        s.Define("more", 1, nullptr);
    });
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.message, "more was already defined!");
}

TEST(Scanner, FileHandling) {
    MemFiles mem;
    mem.files["empty.zs"] = "";
    cScanner scanner;
    bool called = false;
    auto mark = [](cScanner&, void* user) { *static_cast<bool*>(user) = true; };
    // An empty file parses successfully without calling the callback; a missing file returns false
    // and logs nothing.
    EXPECT_TRUE(scanner.ParseFile("empty.zs", mark, &called));
    EXPECT_FALSE(called);
    EXPECT_FALSE(scanner.ParseFile("missing.zs", mark, &called));
    EXPECT_FALSE(called);
    EXPECT_TRUE(mem.log.empty());
    // Operations outside a parse do nothing.
    scanner.Error(5, "ignored");
    EXPECT_EQ(scanner.ErrorCode, 0);
    EXPECT_EQ(scanner.NextToken(), 0);
    EXPECT_EQ(scanner.ReadInt(), 0);
}

TEST(Scanner, EachParseStartsWithAnEmptySymbolTable) {
    MemFiles mem;
    mem.files["a.zs"] = "#define A 1\nA";
    mem.files["b.zs"] = "A";
    cScanner scanner;
    std::vector<std::string> tokens;
    auto collect = [](cScanner& s, void* user) { *static_cast<std::vector<std::string>*>(user) = Tokens(s); };
    // The definition from a.zs must not survive into the parse of b.zs.
    EXPECT_TRUE(scanner.ParseFile("a.zs", collect, &tokens));
    EXPECT_THAT(tokens, ElementsAre("n:1"));
    EXPECT_TRUE(scanner.ParseFile("b.zs", collect, &tokens));
    EXPECT_THAT(tokens, ElementsAre("id:A"));
}

TEST(Scanner, NestedParseFileIsRefused) {
    // ParseFile called from inside a parse returns false and leaves the running parse ok.
    ParseResult r = ParseText("x", [](cScanner& s) { EXPECT_FALSE(s.ParseFile("t.zs", nullptr, nullptr)); });
    EXPECT_TRUE(r.ok);
}

TEST(Scanner, UnterminatedCommentEndsTheText) {
    EXPECT_THAT(TokensOf("a /* never closed"), ElementsAre("id:a"));
    EXPECT_THAT(TokensOf("a /*/ b"), ElementsAre("id:a", "id:b"));
}

}  // namespace
