#pragma once

// F5: builds the EPROM image and hands it to the target the user picks.
void MakeProgrammingData();

// The whole EpromImage from the ChannelTable and the test-channel files; may
// leave a message on rows 19 and 20 of the inner window, each after a pause.
void BuildEpromImage();
// The test slots, from the file that the lowest used channel of each
// direction chooses.
void LoadTestChannels();
