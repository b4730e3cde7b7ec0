// Stand-ins for the screens and services of other subsystems, so the shell runs end to
// end before they exist. Each one goes when its subsystem lands.

#include "shell/screens.h"
