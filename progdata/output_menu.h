// The menu of F5 that chooses where the EPROM image goes.
#pragma once

// Draws the four choices in the cleared inner window, waits for F1 to F4
// (every other key is read and ignored), clears the window, writes the
// title of the choice on row 2 with a line end and returns the choice 1-4.
// The cursor is left hidden.
int OutputMenu();
