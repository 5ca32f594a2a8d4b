/*
 * Declares the screen that saves the channel table under a typed name.
 */
#pragma once

void SaveListScreen();
