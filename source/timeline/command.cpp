/*
 * Helpers a command's Load uses to read its body from the loader's scanner: ReadStatement picks
 * the statement, BodyGoesOn finds where the body ends and ReadBufferParameter reads a buffer name,
 * while the default Load only records the times and skips the body.
 */
#include "timeline/command.h"

#include "base/strutil.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "timeline/demo.h"

i32 cZELTcommand::ReadStatement(cScanner& s, const _tSymbolTable& statements) const {
    for (i32 i = 0; i < statements.count; i++) {
        const _tSymbol& e = statements.entries[i];
        // Keyword tokens match on their kind alone; an Identifier entry also needs its word,
        // compared without case, so `Fade` and `fade` both select it.
        if (e.kind != s.Token || (e.kind == kTokIdentifier && !StrIEq(e.name, s.TokenText))) continue;
        s.NextToken();
        return e.value;
    }
    s.Reason("%s is not a statement of %s; it knows: %s", TokenShown(s).c_str(), keyword,
             SymbolNames(statements).c_str());
    s.StatementError(201, "Syntax error!");
    return -1;
}

bool cZELTcommand::BodyGoesOn(cScanner& s) {
    while (s.Token == kTokSemicolon) s.NextToken();
    return s.Token != kTokRBrace;
}

void cZELTcommand::SetTimes(float entryStart, float entryLength) {
    start = entryStart;
    length = entryLength;
    // end is derived once here: start 2 and length 3 give end 5.
    end = entryStart + entryLength;
}

int cZELTcommand::Load(float entryStart, float entryLength, cScanner& scanner) {
    SetTimes(entryStart, entryLength);
    // At the end of the text Expect reports the missing brace instead of looping forever.
    while (scanner.Token != kTokRBrace && scanner.Token != kTokEnd) scanner.NextToken();
    scanner.Expect(kTokRBrace);
    return 1;
}

int cZELTcommand::Work(float, float, float) { return 1; }

_tBuffer* ReadBufferParameter(cScanner& scanner) {
    _tDefine* symbol = scanner.Token == kTokIdentifier ? scanner.TokenDefine : nullptr;
    if (!symbol || (symbol->kind != kSymSurface && symbol->kind != kSymTempBuffer)) {
        scanner.Error(202, "Buffer expected!");
        return nullptr;  // only when no parse is running
    }
    auto* buffer = static_cast<_tBuffer*>(symbol->value);
    scanner.NextToken();
    return buffer;
}
