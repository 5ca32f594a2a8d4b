#pragma once

void LoadListScreen();
// The title and the list files of the current directory, four to a row.
void ShowListFiles();
