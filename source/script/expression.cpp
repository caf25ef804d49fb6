// Constant expressions of the script language, evaluated while they are read. The integer
// levels bind, from loosest to tightest: comparison, + -, * /, **, << >>, | ^, &, unary.
#include <climits>
#include <cmath>

#include "script/scanner.h"

namespace {

// a ** b for floats. A negative base has a real power only for a whole exponent; any other
// exponent gives 0 rather than a NaN.
float FloatPow(float a, float b) {
    // A negative exponent is the reciprocal of the positive one, e.g. 2 ** -2 = 1 / 4 = 0.25.
    if (b < 0) return 1.0f / FloatPow(a, -b);
    // 1 to any power and anything to the power 0 give 1 before the logarithms below are used.
    if (a == 1 || b == 0) return 1;
    if (a == 0) return 0;
    if (a < 0) {
        // Example: (-8) ** 0.5 gives 0 here.
        if (b != std::trunc(b)) return 0;
        float magnitude = std::exp2(b * std::log2(-a));
        // fmod(b, 2) is 1 for an odd whole exponent: (-2) ** 3 gives -8 and (-2) ** 2 gives 4.
        return std::fmod(b, 2.0f) == 1 ? -magnitude : magnitude;
    }
    // Computed as 2 to the power b·log2(a), e.g. 9 ** 0.5 = exp2(0.5·log2 9) = 3.
    return std::exp2(b * std::log2(a));
}

// The base multiplied by itself exponent times, wrapping; by squaring so that a large
// exponent costs no time.
i32 IntPow(i32 base, i32 exponent) {
    // Unsigned arithmetic makes the wrap defined. A zero or negative exponent runs no rounds and
    // gives 1. Example: 3 ** 5 with e = 5 (binary 101) multiplies in 3 and then 81, giving 243.
    u32 result = 1, factor = u32(base);
    for (u32 e = exponent > 0 ? u32(exponent) : 0; e; e >>= 1) {
        if (e & 1) result *= factor;
        factor *= factor;
    }
    return i32(result);
}

}  // namespace

// Counts recursion depth at the power, primary and unary levels, each paired with an Unnest at the
// end of the same function; past kMaxExpressionDepth the parse stops with error 4.
void cScanner::Nest() {
    if (++nesting > kMaxExpressionDepth) Error(4, "Too deeply nested expression!");
}

// Reads nothing and gives 0 when no parse is running.
float cScanner::ReadFloat() {
    if (!active) return 0;
    return FloatSum();
}

// The integer grammar starts at comparison, so `a < b` is allowed wherever an integer is read and
// yields 0 or 1.
i32 cScanner::ReadInt() {
    if (!active) return 0;
    return IntComparison();
}

// ---- float ----

float cScanner::FloatSum() {
    // Operators apply left to right: 10 - 3 - 2 gives 5.
    float value = FloatProduct();
    while (Token == kTokPlus || Token == kTokMinus) {
        i32 op = Token;
        NextToken();
        float right = FloatProduct();
        value = op == kTokPlus ? value + right : value - right;
    }
    return value;
}

float cScanner::FloatProduct() {
    float value = FloatPower();
    while (Token == kTokStar || Token == kTokSlash) {
        i32 op = Token;
        NextToken();
        float right = FloatPower();
        if (op == kTokStar) {
            value *= right;
        } else {
            // fabs catches -0 as well as 0.
            if (std::fabs(right) == 0) Error(201, "Division by zero!");
            value /= right;
        }
    }
    return value;
}

// Right-associative because it recurses on itself: 2 ** 3 ** 2 is 2 ** 9 = 512. Its operand is a
// primary, so -2 ** 2 is (-2) ** 2 = 4.
float cScanner::FloatPower() {
    Nest();
    float value = FloatPrimary();
    if (Token == kTokPower) {
        NextToken();
        value = FloatPow(value, FloatPower());
    }
    Unnest();
    return value;
}

float cScanner::FloatPrimary() {
    Nest();
    float value = 0;
    switch (Token) {
    case kTokNumber:
        // An integer literal in a float expression is widened, e.g. `3` gives 3.0.
        value = float(TokenInt);
        NextToken();
        break;
    case kTokFloat:
        value = TokenFloat;
        NextToken();
        break;
    case kTokMinus:
        NextToken();
        value = -FloatPrimary();
        break;
    case kTokLParen:
        NextToken();
        value = FloatSum();
        Expect(kTokRParen);
        break;
    default:
        Error(200, "Float expression expected!");
    }
    Unnest();
    return value;
}

// ---- integer ----

i32 cScanner::IntComparison() {
    // At most one comparison is taken: `1 < 2 < 3` compares once and leaves `< 3` for the caller.
    i32 value = IntSum();
    i32 op = Token;
    switch (op) {
    case kTokEqual:
    case kTokLess:
    case kTokGreater:
    case kTokLessEqual:
    case kTokGreaterEqual:
    case kTokNotEqual: {
        NextToken();
        i32 right = IntSum();
        switch (op) {
        case kTokEqual: return value == right;
        case kTokLess: return value < right;
        case kTokGreater: return value > right;
        case kTokLessEqual: return value <= right;
        case kTokGreaterEqual: return value >= right;
        default: return value != right;
        }
    }
    default: return value;
    }
}

i32 cScanner::IntSum() {
    i32 value = IntProduct();
    while (Token == kTokPlus || Token == kTokMinus) {
        i32 op = Token;
        NextToken();
        // Wrapping unsigned arithmetic gives overflow a defined result: 2147483647 + 1 gives
        // -2147483648.
        u32 right = u32(IntProduct());
        value = i32(op == kTokPlus ? u32(value) + right : u32(value) - right);
    }
    return value;
}

i32 cScanner::IntProduct() {
    i32 value = IntPower();
    while (Token == kTokStar || Token == kTokSlash) {
        i32 op = Token;
        NextToken();
        i32 right = IntPower();
        if (op == kTokStar) {
            value = i32(u32(value) * u32(right));
        } else {
            if (right == 0) Error(201, "Division by zero!");
            // INT_MIN / -1 wraps to INT_MIN like every other overflow.
            value = (value == INT_MIN && right == -1) ? INT_MIN : value / right;
        }
    }
    return value;
}

i32 cScanner::IntPower() {
    Nest();
    i32 value = IntShift();
    if (Token == kTokPower) {
        NextToken();
        // Here ** binds looser than the shifts: 2 ** 1 << 2 is 2 ** 4 = 16.
        value = IntPow(value, IntPower());
    }
    Unnest();
    return value;
}

i32 cScanner::IntShift() {
    i32 value = IntOr();
    while (Token == kTokShl || Token == kTokShr) {
        i32 op = Token;
        NextToken();
        // Only the low five bits of the count are used, so x << 33 shifts by 1; `>>` keeps the
        // sign of a negative value.
        int count = IntOr() & 31;
        value = op == kTokShl ? i32(u32(value) << count) : value >> count;
    }
    return value;
}

i32 cScanner::IntOr() {
    i32 value = IntAnd();
    while (Token == kTokOr || Token == kTokXor) {
        i32 op = Token;
        NextToken();
        i32 right = IntAnd();
        // | and ^ share one level and apply left to right.
        value = op == kTokOr ? (value | right) : (value ^ right);
    }
    return value;
}

i32 cScanner::IntAnd() {
    i32 value = IntUnary();
    while (Token == kTokAnd) {
        NextToken();
        value &= IntUnary();
    }
    return value;
}

i32 cScanner::IntUnary() {
    Nest();
    i32 value = 0;
    switch (Token) {
    case kTokNumber:
        value = TokenInt;
        NextToken();
        break;
    case kTokMinus:
        NextToken();
        // Negating through unsigned makes -(-2147483648) wrap to itself.
        value = i32(0u - u32(IntUnary()));
        break;
    case kTokNot:
        NextToken();
        // ! gives 1 for 0 and 0 for anything else.
        value = IntUnary() == 0;
        break;
    case kTokLParen:
        NextToken();
        // Inside parentheses the full grammar restarts at comparison.
        value = IntComparison();
        Expect(kTokRParen);
        break;
    default:
        Error(200, "Integer expression expected!");
    }
    Unnest();
    return value;
}
