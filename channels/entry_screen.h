#pragma once

// The frequency entry screen; clear empties the channel table first (F1).
void EntryScreen(bool clear);
