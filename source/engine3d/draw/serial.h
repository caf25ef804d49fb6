// The process-wide serial counter: every scene node and material takes the next number at
// construction, and copies of a scene find their own nodes and materials again by it.
#pragma once
#include "base/types.h"

i32 TakeSerial();
