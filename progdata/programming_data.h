#pragma once

#include "core/image/eprom_image.h"

// The program's one image, rebuilt at every F5.
extern EpromBytes EpromImage;

// F5: builds the EPROM image and hands it to the target the user picks.
void MakeProgrammingData();

// The whole EpromImage from the ChannelTable and the test-channel files; may
// leave a message on rows 19 and 20 of the inner window, each after a pause.
void BuildEpromImage();
