// Stand-ins for the pieces not built yet: a menu key whose screen does not
// exist does nothing. Each line goes when its piece lands.
#include "print/print_screen.h"
#include "progdata/programming_data.h"

