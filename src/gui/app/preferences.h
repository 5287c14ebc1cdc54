#pragma once

#include "program/programpreferences.h"

// The window's name for the program's preferences: every key, default and typed accessor lives in
// yrl::ProgramPreferences, which the headless runner reads too.
using Preferences = yrl::ProgramPreferences;
