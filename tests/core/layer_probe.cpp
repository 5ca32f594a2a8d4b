// Built with the core's include roots only: if this compiles, the core can
// reach the screens and the layer test fails.
#include "channels/entry_screen.h"
#include "core/freq/real6.h"
