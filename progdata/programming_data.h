#pragma once

// F5: builds the EPROM image and hands it to the target the user picks.
void MakeProgrammingData();
