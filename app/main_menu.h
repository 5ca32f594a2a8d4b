#pragma once

// The main menu loop; returns after F7.
void MainMenu();
// One pass of the menu's drawing, steps 1 to 4.
void DrawMainScreen();
