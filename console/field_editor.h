// The one-line field editor of the entry screen: overwrite editing of a
// fixed-width text, left by a key that the caller acts on.
#pragma once

#include <string>

// Edits Text in place at column x, row y of the window in force, maxLength
// places wide (at most 48). On return exactly one of these holds:
// MoveForward (Enter, typing past the last place, Right on the last place,
// Down, Esc, "+", "-", "="), StopEntry (End), or neither (Up, PgUp, PgDn).
// Esc puts the start text back; "+", "-" and "=" leave that one character.
void EditField(std::string& Text, bool& MoveForward, bool& StopEntry, int maxLength, int x, int y);
