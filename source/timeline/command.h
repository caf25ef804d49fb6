// The base of every timed command a script places on a pipeline: the pipeline drives it
// through Enter, Leave, StateSet, StateCleared and Work; the loader hands it the scanner so
// that it reads its own parameters.
#pragma once
#include <memory>
#include <string>

#include "anim/interpolators.h"

class cScanner;
class cZELTdemo;
struct _tSymbolTable;
struct _tBuffer;

class cZELTcommand {
public:
    cZELTcommand() = default;
    explicit cZELTcommand(cZELTdemo* owner) : demo(owner) {}
    virtual ~cZELTcommand() = default;
    cZELTcommand(const cZELTcommand&) = delete;
    cZELTcommand& operator=(const cZELTcommand&) = delete;

    // Entered after the `{` behind the keyword; reads the parameters and the closing `}`.
    // The base stores the times and skips everything up to and including the next `}`.
    virtual int Load(float start, float length, cScanner& scanner);
    virtual void Enter() {}
    virtual void Leave() {}
    virtual void StateSet() {}
    virtual void StateCleared() {}
    // t: pipeline time, rel = t - start, frac = rel / length. 0 stops the demo.
    virtual int Work(float t, float rel, float frac);
    // After the display was lost.
    virtual int Restore() { return 1; }
    // What the author's overlay shows below the command's line while it plays; none by default.
    virtual std::string Describe() const { return {}; }

    cZELTdemo* demo = nullptr;
    const char* keyword = "";  // the registry's, set by the loader
    float start = 0;
    float end = 0;
    float length = 0;
    // While its value is non-zero the command does no work (`hide`).
    std::unique_ptr<cView3Di_enum> condition;

protected:
    // What every Load does first.
    void SetTimes(float entryStart, float entryLength);
    // The value of the entry of `statements` whose keyword, or Identifier word in any case,
    // begins the current statement; the token is passed. Any other token is "Syntax error!"
    // at it, with the statements this command knows, straight from the table, as the reason.
    i32 ReadStatement(cScanner& scanner, const _tSymbolTable& statements) const;
    // Passes empty statements; false at the `}` that ends the body, which stays current.
    static bool BodyGoesOn(cScanner& scanner);
};

// A buffer parameter: an identifier naming a display surface or a temporary buffer; anything
// else is the scanner error 202 "Buffer expected!". The token after it is current on return.
_tBuffer* ReadBufferParameter(cScanner& scanner);
