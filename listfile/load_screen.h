/*
 * Asks for a list file, loads it and shows its channels.
 */
#pragma once

void LoadListScreen();
