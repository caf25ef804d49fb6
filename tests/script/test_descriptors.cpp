/*
 * Exercises the script descriptor parsers (vector, rotation, enum and int tracks) by running small
 * script texts through ParseText, which serves the text as "t.zs", captures logbook lines and
 * calls a lambda as the parse function. Each lambda calls one parser and then expects the ";" that
 * the helpers append, so a parser that stops early or reads too far makes the run fail. The tests
 * check the concrete track type chosen for each form, the key times and values stored, the repeat
 * mode, and the exact error code, message and log lines for bad input.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "script/descriptors.h"
#include "scriptrun.h"

namespace {

// Each entry pairs a value with a token kind and a text; the value-9 entry uses kTokLoop, and the
// EnumAndInt test shows it matches on the token kind alone and is listed by the keyword's own
// name, not by this text.
const _tSymbol kBlendSymbols[] = {
    {0, kTokIdentifier, "additive"}, {1, kTokIdentifier, "mixing"}, {2, kTokIdentifier, "subtractive"},
    {3, kTokIdentifier, "filter"},   {9, kTokLoop, "ignored for keywords"},
};
// The count of 5 must match the number of entries in kBlendSymbols.
const _tSymbolTable kBlendTable = {5, kBlendSymbols};

// Parses one vector descriptor followed by ";" and hands back the track.
std::unique_ptr<cView3Di_position> Vector(const std::string& text, i32 n, float length, ParseResult* result = nullptr) {
    // The track stays empty until the parser returns inside the lambda.
    std::unique_ptr<cView3Di_position> track;
    ParseResult r = ParseText(text + ";", [&](cScanner& s) {
        track = ParseInterpolator(s, n, length);
        s.Expect(kTokSemicolon);
        // Checking for kTokEnd after the ";" makes any text left over after the descriptor a
        // failure.
        s.Check(kTokEnd);
    });
    if (result) *result = r;
    // On a failed parse the caller gets null even if a track was built; the full result is only
    // copied out when asked for.
    return r.ok ? std::move(track) : nullptr;
}

TEST(Descriptors, VectorForms) {
    auto one = Vector("1.0", 1, 4);
    ASSERT_TRUE(one);
    // typeid, not dynamic_cast, so a subclass such as the linear track would not pass as a plain
    // constant.
    EXPECT_EQ(typeid(*one), typeid(cView3Di_position));
    EXPECT_FLOAT_EQ(one->values[0], 1);

    // Components are full expressions: 2 * 3 is stored as 6.
    auto three = Vector("(1, 0, 2 * 3)", 3, 4);
    ASSERT_TRUE(three);
    EXPECT_EQ(typeid(*three), typeid(cView3Di_position));
    EXPECT_EQ(three->values, (std::vector<float>{1, 0, 6}));

    // A ramp becomes two linear keys, the second at the track length 4; evaluating at time 1 gives
    // 255 * 1 / 4 = 63.75.
    auto ramp = Vector("linear 0 to 255", 1, 4);
    ASSERT_TRUE(ramp);
    auto* linear = dynamic_cast<cView3Di_linear*>(ramp.get());
    ASSERT_TRUE(linear);
    EXPECT_EQ(typeid(*ramp), typeid(cView3Di_linear));
    ASSERT_EQ(linear->keys.size(), 2u);
    EXPECT_FLOAT_EQ(linear->keys[1].time, 4);
    EXPECT_FLOAT_EQ(linear->keys[1].values[0], 255);
    ramp->Evaluate(1);
    EXPECT_FLOAT_EQ(ramp->values[0], 63.75f);

    // Descriptor names are accepted in upper case here and for KBSPLINE below.
    auto soft = Vector("SOFTY (0, 0) to (1, 2)", 2, 2);
    ASSERT_TRUE(soft);
    EXPECT_EQ(typeid(*soft), typeid(cView3Di_softy));

    // A relative key time is a fraction of the track length: 0.5 * 10 gives the time 5 checked
    // below; tension defaults to 0 and the mode to hold.
    auto kb = Vector("interpolate KBSPLINE { 0 : 1, relative 0.5 : 2 }", 1, 10);
    ASSERT_TRUE(kb);
    auto* spline = dynamic_cast<cView3Di_kbsplines*>(kb.get());
    ASSERT_TRUE(spline);
    ASSERT_EQ(spline->keys.size(), 2u);
    EXPECT_FLOAT_EQ(spline->keys[0].time, 0);
    EXPECT_FLOAT_EQ(spline->keys[1].time, 5);
    EXPECT_EQ(spline->keys[1].tension, 0);
    EXPECT_EQ(spline->mode, kModeHold);

    struct ModeCase {
        const char* text;
        i32 mode;
    };
    // "loop repeat" selects repeat, "loop" alone selects loop, no modifier gives hold; a leading
    // comma before the first key is accepted.
    const ModeCase modes[] = {
        {"interpolate linear loop repeat { 0 : 1, 1 : 2 }", kModeRepeat},
        {"interpolate linear loop { 0 : 1, 1 : 2 }", kModeLoop},
        {"interpolate softy { , 0 : 1, 1 : 2 }", kModeHold},
    };
    for (const ModeCase& m : modes) {
        auto track = Vector(m.text, 1, 1);
        ASSERT_TRUE(track) << m.text;
        EXPECT_EQ(track->mode, m.mode) << m.text;
    }
}

struct ErrorCase {
    const char* text;
    i32 code;
    const char* message;
};

// Code 2 marks an expected token that was not found, -1 a bad descriptor and 200 a missing float
// expression; every case uses three components, so a lone float or a pair is rejected, and the
// mode words are matched case-sensitively ("Repeat" fails).
TEST(Descriptors, VectorErrors) {
    const ErrorCase cases[] = {
        {"1.0", 2, "( expected, but found Float!"},
        {"(1, 2)", 2, ", expected, but found )!"},
        {"interpolate { 0 : (1,1,1) }", -1, "Interpolation descriptor expected!"},
        {"interpolate bezier { 0 : (1,1,1) }", -1, "Unknown interpolation descriptor: \"bezier\""},
        {"interpolate linear loop Repeat { 0 : (1,1,1) }", 2, "{ expected, but found Identifier!"},
        {"interpolate linear { 0 : (1,1,1), }", 200, "Float expression expected!"},
        {"interpolate linear { }", 200, "Float expression expected!"},
        {"interpolate linear { 0 (1,1,1) }", 2, ": expected, but found (!"},
        {"linear (1,1,1) (2,2,2)", 2, "to expected, but found (!"},
    };
    for (const ErrorCase& c : cases) {
        ParseResult r;
        EXPECT_FALSE(Vector(c.text, 3, 1, &r)) << c.text;
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
    // The logbook line carries the file name and a position in parentheses ahead of the message.
    ParseResult r;
    Vector("interpolate {", 1, 1, &r);
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0], "t.zs(1,14) Interpolation descriptor expected!\n");
}

// Unlike Vector, the track is returned even when the parse failed, and leftover text after the ";"
// is not checked.
std::unique_ptr<cView3Di_rotation> Rotation(const std::string& text, float length) {
    std::unique_ptr<cView3Di_rotation> track;
    ParseResult r = ParseText(text + ";", [&](cScanner& s) {
        track = ParseRotationInterpolator(s, length);
        s.Expect(kTokSemicolon);
    });
    EXPECT_TRUE(r.ok) << text << ": " << r.message;
    return track;
}

TEST(Descriptors, Rotations) {
    // The last three numbers are the axis, which is normalized: (0, 0, 2) becomes z = 1; a
    // constant rotation is stored as a one-key linear quaternion track.
    auto constant = Rotation("(90, 0, 0, 2)", 1);
    auto* lq = dynamic_cast<cView3Di_linear_quat*>(constant.get());
    ASSERT_TRUE(lq);
    EXPECT_EQ(typeid(*constant), typeid(cView3Di_linear_quat));
    ASSERT_EQ(lq->keys.size(), 1u);
    EXPECT_FLOAT_EQ(lq->keys[0].relative.angle, 90);
    EXPECT_FLOAT_EQ(lq->keys[0].relative.x, 0);
    EXPECT_FLOAT_EQ(lq->keys[0].relative.z, 1);

    // The axis (0, 3, 4) has length 5, so it is stored as (0, 0.6, 0.8); the end key sits at the
    // track length 2.
    auto ramp = Rotation("softy (0, 1, 0, 0) to (1, 0, 3, 4)", 2);
    auto* sq = dynamic_cast<cView3Di_softy_quat*>(ramp.get());
    ASSERT_TRUE(sq);
    EXPECT_FLOAT_EQ(sq->keys[1].time, 2);
    EXPECT_FLOAT_EQ(sq->keys[1].relative.y, 0.6f);
    EXPECT_FLOAT_EQ(sq->keys[1].relative.z, 0.8f);

    auto kb = Rotation("interpolate kbspline loop { 0 : (0, 0, 0, 1), relative 1 : (1, 0, 0, 1) }", 3);
    auto* kq = dynamic_cast<cView3Di_kbsplines_quat*>(kb.get());
    ASSERT_TRUE(kq);
    EXPECT_EQ(kq->mode, kModeLoop);
    EXPECT_FLOAT_EQ(kq->keys[1].time, 3);

    auto zero = Rotation("(1, 0, 0, 0)", 1);  // a zero axis stays zero: no rotation
    zero->Evaluate(0);
    EXPECT_FLOAT_EQ(zero->rotation.w, 1);
}

// Enum keys store the table value of the word, e.g. "filter" gives 3, and a lone word gives a
// constant track with no keys.
TEST(Descriptors, EnumAndInt) {
    std::unique_ptr<cView3Di_enum> track;
    auto enumOf = [&](const std::string& text) {
        return ParseText(text + ";", [&](cScanner& s) {
            track = ParseEnumInterpolator(s, &kBlendTable, 10);
            s.Expect(kTokSemicolon);
        });
    };
    ASSERT_TRUE(enumOf("interpolate { 0 : additive, 2 : filter }").ok);
    ASSERT_EQ(track->keys.size(), 2u);
    EXPECT_EQ(track->keys[0].value, 0);
    EXPECT_EQ(track->keys[1].value, 3);
    EXPECT_FLOAT_EQ(track->keys[1].time, 2);

    ASSERT_TRUE(enumOf("mixing").ok);
    EXPECT_TRUE(track->keys.empty());
    EXPECT_EQ(track->value, 1);

    ASSERT_TRUE(enumOf("loop").ok);  // a keyword entry matches by kind alone
    EXPECT_EQ(track->value, 9);

    ASSERT_TRUE(enumOf("interpolate loop repeat { 0 : mixing, relative 0.5 : subtractive }").ok);
    EXPECT_EQ(track->mode, kModeRepeat);
    EXPECT_FLOAT_EQ(track->keys[1].time, 5);

    // An enum "interpolate" takes no descriptor name, words match case-sensitively, and a number
    // is not a word.
    const ErrorCase errors[] = {
        {"interpolate linear { 0 : additive }", 2, "{ expected, but found Identifier!"},
        {"Mixing", -1, "Symbolic Spline Definition expected!"},
        {"interpolate { 0 : 1 }", -1, "Symbolic Spline Definition expected!"},
    };
    for (const ErrorCase& c : errors) {
        ParseResult r = enumOf(c.text);
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }

    // The line after the report names the word found and every word of the table, keywords by
    // their own names.
    const ParseResult wrong = enumOf("Mixing");
    // The report is followed by a second line naming the token found ("Mixing", or the token kind
    // "Number" for a number) and every word of the table.
    ASSERT_EQ(wrong.log.size(), 2u);
    EXPECT_EQ(wrong.log[1],
              "Reason: \"Mixing\" is not a word for this value; it takes one of: additive, mixing, subtractive, filter, loop");
    EXPECT_EQ(enumOf("interpolate { 0 : 1 }").log.back(),
              "Reason: \"Number\" is not a word for this value; it takes one of: additive, mixing, subtractive, filter, loop");

    // A null table is reported as an internal error rather than read.
    ParseResult r = ParseText("x", [](cScanner& s) { LookupSymbol(s, nullptr); });
    EXPECT_EQ(r.message, "Internal error: Symbolic Spline Definition is NULL!");

    // Two int tracks are read from one text in turn: the keyed one evaluates "1 + 1" to 2, and the
    // following 7 becomes a constant.
    r = ParseText("interpolate loop { 0 : 1 + 1, 2 : 3 } 7", [&](cScanner& s) {
        track = ParseIntInterpolator(s, 1);
        EXPECT_EQ(track->mode, kModeLoop);
        ASSERT_EQ(track->keys.size(), 2u);
        EXPECT_EQ(track->keys[0].value, 2);
        track = ParseIntInterpolator(s, 1);
        EXPECT_EQ(track->value, 7);
    });
    EXPECT_TRUE(r.ok) << r.message;
}

// Keys that do not ascend are kept as written (the load goes on) and warned about at their key.
TEST(Descriptors, KeyTimesThatDoNotAscendAreWarnedAtTheirKey) {
    // Selects which parser reads the case text; kPair is the vector parser with two components.
    enum Reader { kVector, kPair, kRotation, kInt };
    struct Case {
        Reader reader;
        const char* text;
        const char* warning;  // after "t.zs(", or null for none
    };
    // Times are compared after relative ones are resolved against the length 10 (0.25 gives 2.5,
    // compared with 5); an equal time also warns, while the null cases ascend strictly, e.g. 0,
    // 2.5, 3, 10.
    const Case cases[] = {
        {kVector, "interpolate kbspline {\n  0 : 1,\n  2 : 3,\n  1 : 4 }", "4,6) Warning: Key times must ascend: 1 after 2"},
        {kPair, "interpolate softy { 0 : (0, 0), 3 : (1, 1),\n 2.5 : (2, 2) }", "2,7) Warning: Key times must ascend: 2.5 after 3"},
        {kVector, "interpolate linear loop {\n 1 : 1, 0 : 2 }", "2,12) Warning: Key times must ascend: 0 after 1"},
        {kVector, "interpolate linear { 0 : 1,\n   2 : 2, 2 : 3 }", "2,14) Warning: Key times must ascend: 2 after 2"},
        {kVector, "interpolate kbspline { relative 0.5 : 1,\n relative 0.25 : 2 }",
         "2,17) Warning: Key times must ascend: 2.5 after 5"},
        {kVector, "interpolate linear { 6 : 1,\n relative 0.5 : 2 }", "2,16) Warning: Key times must ascend: 5 after 6"},
        {kRotation, "interpolate kbspline { 1 : (0, 0, 0, 1),\n 1 : (1, 0, 0, 1) }",
         "2,5) Warning: Key times must ascend: 1 after 1"},
        {kInt, "interpolate { 0 : 1,\n  4 - 2 : 0, 1 : 1 }", "2,17) Warning: Key times must ascend: 1 after 2"},
        {kVector, "interpolate kbspline { , 0 : 1, relative 0.25 : 2, 3 : 1, relative 1 : 0 }", nullptr},
        {kRotation, "interpolate linear { 0 : (0, 0, 0, 1), 0.001 : (1, 0, 0, 1) }", nullptr},
        {kInt, "interpolate repeat { -1 : 1, 0 : 0, relative 0.01 : 1 }", nullptr},
    };
    for (const Case& c : cases) {
        // Every reader gets the track length 10.
        ParseResult r = ParseText(std::string(c.text) + ";", [&](cScanner& s) {
            if (c.reader == kVector || c.reader == kPair) ParseInterpolator(s, c.reader == kPair ? 2 : 1, 10);
            if (c.reader == kRotation) ParseRotationInterpolator(s, 10);
            if (c.reader == kInt) ParseIntInterpolator(s, 10);
            s.Expect(kTokSemicolon);
        });
        EXPECT_TRUE(r.ok) << c.text << ": " << r.message;
        // The parse still succeeds; the log holds exactly the one warning or nothing at all.
        EXPECT_EQ(r.log, c.warning ? std::vector<std::string>{std::string("t.zs(") + c.warning} : std::vector<std::string>{})
            << c.text;
    }

    // The track plays its keys in the order given.
    auto track = Vector("interpolate linear { 0 : 0, 2 : 20, 1 : 10 }", 1, 1);
    // The out-of-order key is kept in the written order rather than sorted, so the third key still
    // has time 1.
    auto* linear = dynamic_cast<cView3Di_linear*>(track.get());
    ASSERT_TRUE(linear);
    ASSERT_EQ(linear->keys.size(), 3u);
    EXPECT_FLOAT_EQ(linear->keys[2].time, 1);
}

}  // namespace
