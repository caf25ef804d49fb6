#include "timeline/command.h"

#include "script/scanner.h"
#include "timeline/demo.h"

void cZELTcommand::SetTimes(float entryStart, float entryLength) {
    start = entryStart;
    length = entryLength;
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
