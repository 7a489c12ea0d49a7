// The pattern and replacement tables a run with the window's initial texts uses, for tests
// that compare against such a run.
#pragma once

#include "ArrayObject.h"

// "Bonjour" -> "Salut les coains", "chien" -> "loup".
void FillWindowTables(TByteArray& patterns, TStringArray& replacements);
