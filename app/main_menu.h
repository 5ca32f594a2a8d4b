#pragma once

// The main menu loop; returns after F7.
void MainMenu();
