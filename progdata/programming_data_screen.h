#pragma once

#include "core/image/eprom_image.h"

// The program's one image, rebuilt at every F5.
extern EpromBytes EpromImage;

// F5: builds the EPROM image and hands it to the target the user picks.
void MakeProgrammingData();
