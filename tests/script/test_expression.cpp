/*
 * Tests the scanner's expression readers by running ParseText on short texts and comparing what
 * ReadInt and ReadFloat return, or the code and message of the failed parse. Each case's callback
 * starts with the text's first token current, and the returned ParseResult carries ok, code and
 * message for the check.
 */
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "scriptrun.h"

namespace {

struct IntCase {
    const char* text;
    i32 value;
};

TEST(Expression, IntegerValues) {
    // The table pins precedence and wrapping. "1 + 2 << 3" is 17 because the shift binds first (2
    // << 3 = 16, plus 1). "2 ** 3 ** 2" is 2 ** 9 = 512, so power groups to the right. Shift
    // counts act as taken modulo 32 here, so 1 << 33 is 2 and 1 << -1 sets bit 31. Sums and
    // products wrap in 32 bits, as 65536 * 65536 gives 0. Division truncates toward zero: 7 / -2
    // is -3.
    const IntCase cases[] = {
        {"1 + 2 << 3", 17},   {"1 | 2 & 3", 3},       {"2 * 3 ** 2", 18},     {"2 ** 3 ** 2", 512},
        {"2 ** 0", 1},        {"2 ** -1", 1},         {"7 / -2", -3},         {"-7 >> 1", -4},
        {"1 << 33", 2},       {"1 << -1", INT_MIN},   {"3 =< 3", 1},          {"4 =< 3", 0},
        {"3 => 4", 0},        {"3 == 3", 1},          {"3 != 3", 0},          {"2 < 3", 1},
        {"2 > 3", 0},         {"!0", 1},              {"!5", 0},              {"- -5", 5},
        {"(1 + 2) * 3", 9},   {"1 + 2 * 3", 7},       {"6 - 2 - 1", 3},       {"12 / 2 / 3", 2},
        {"5 ^ 1 | 8", 12},    {"$FF & $0F", 15},      {"2147483647 + 1", INT_MIN},
        {"-2147483647 - 1 / -1", -2147483647 + 1},     {"(-2147483647 - 1) / -1", INT_MIN},
        {"65536 * 65536", 0}, {"3 ** 20", i32(3486784401u)}, {"2 ** 2147483647", 0},
        {"(1 < 2) + (3 == 3)", 2},
    };
    for (const IntCase& c : cases) {
        i32 value = 0;
        ParseResult r = ParseText(c.text, [&](cScanner& s) {
            value = s.ReadInt();
            // Fails the parse unless the reader used up the whole text, so a reader that stopped
            // early cannot pass.
            s.Check(kTokEnd);
        });
        EXPECT_TRUE(r.ok) << c.text << ": " << r.message;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Comparisons do not chain: the reader takes "1 < 2" as 1 and leaves the second `<` current for
// the caller.
TEST(Expression, OneComparisonLeavesTheRest) {
    i32 value = -1;
    ParseResult r = ParseText("1 < 2 < 3", [&](cScanner& s) {
        value = s.ReadInt();
        EXPECT_EQ(s.Token, kTokLess);
    });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(value, 1);
}

struct FloatCase {
    const char* text;
    float value;
};

TEST(Expression, FloatValues) {
    // Float reading differs where shown: 2 ** -1 is 0.5 and 10 / 4 is 2.5. Unary minus binds
    // tighter than **, so -2 ** 2 is 4. A negative base with a fractional exponent, -8 ** 0.5, is
    // expected to yield 0 rather than NaN.
    const FloatCase cases[] = {
        {"3", 3.0f},          {"-2 * 3", -6.0f},     {"2 ** -1", 0.5f},      {"0 ** 0", 1.0f},
        {"0 ** 2", 0.0f},     {"1 ** 1000", 1.0f},   {"2 ** 3 ** 2", 512.0f}, {"(1.5 + 0.5) * 4", 8.0f},
        {"10 / 4", 2.5f},     {"1 - 2 - 3", -4.0f},  {"-2 ** 2", 4.0f},      {"-2 ** 3", -8.0f},
        {"-8 ** 0.5", 0.0f},  {"4 ** 0.5", 2.0f},    {"--1", 1.0f},
    };
    for (const FloatCase& c : cases) {
        // Starting at NaN makes EXPECT_FLOAT_EQ fail if the callback never stored a value.
        float value = NAN;
        ParseResult r = ParseText(c.text, [&](cScanner& s) {
            value = s.ReadFloat();
            s.Check(kTokEnd);
        });
        EXPECT_TRUE(r.ok) << c.text << ": " << r.message;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
    }
}

struct ErrorCase {
    const char* text;
    bool isFloat;
    i32 code;
    const char* message;
};

TEST(Expression, Errors) {
    // Code 200 is a wrong kind of expression, 201 division by zero (also by -0.0), 2 a missing
    // expected token and 3 an unknown character. `!` is accepted only by the integer reader, so
    // "!1" fails as a float.
    const ErrorCase cases[] = {
        {"1.5", false, 200, "Integer expression expected!"},
        {"x", false, 200, "Integer expression expected!"},
        {"", false, 200, "Integer expression expected!"},
        {"1 / 0", false, 201, "Division by zero!"},
        {"1 / (2 - 2)", false, 201, "Division by zero!"},
        {"1 / 0", true, 201, "Division by zero!"},
        {"1 / 0.0", true, 201, "Division by zero!"},
        {"1 / -0.0", true, 201, "Division by zero!"},
        {"!1", true, 200, "Float expression expected!"},
        {"(1 + 2", true, 2, ") expected, but found <end of file>!"},
        {"(1 + 2", false, 2, ") expected, but found <end of file>!"},
        {"5 % 2", false, 3, "what's this: \"%\" (37d, 25h)"},
    };
    for (const ErrorCase& c : cases) {
        ParseResult r = ParseText(std::string(c.text) + " ", [&](cScanner& s) {
            if (c.isFloat)
                s.ReadFloat();
            else
                s.ReadInt();
        });
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
}

TEST(Expression, DeepNestingIsAnErrorNotACrash) {
    for (bool isFloat : {false, true}) {
        // 100000 levels of parentheses, and separately 100000 unary minuses, must end with code 4
        // in both readers instead of crashing.
        std::string text = std::string(100000, '(') + "1" + std::string(100000, ')');
        ParseResult r = ParseText(text, [&](cScanner& s) { isFloat ? (void)s.ReadFloat() : (void)s.ReadInt(); });
        EXPECT_EQ(r.code, 4);
        EXPECT_EQ(r.message, "Too deeply nested expression!");
        std::string minus(100000, '-');
        r = ParseText(minus + "1", [&](cScanner& s) { isFloat ? (void)s.ReadFloat() : (void)s.ReadInt(); });
        EXPECT_EQ(r.code, 4);
    }
    // Ordinary nesting is far from the limit.
    i32 value = 0;
    ParseResult r = ParseText(std::string(60, '(') + "7" + std::string(60, ')'), [&](cScanner& s) { value = s.ReadInt(); });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(value, 7);
}

TEST(Expression, DefinesReadAsText) {
    float value = 0;
    // Macros are replaced as text before reading: HALF(W + 1) becomes (320 + 1) / 2, read as the
    // float 160.5. Without the parentheses in the body it would be 320 + 1 / 2.
    ParseResult r = ParseText("#define W 320\n#define HALF(x) (x) / 2\nHALF(W + 1)", [&](cScanner& s) { value = s.ReadFloat(); });
    EXPECT_TRUE(r.ok);
    EXPECT_FLOAT_EQ(value, 160.5f);
}

}  // namespace
