// Stand-ins for the screens and services of other subsystems, so the shell runs end to
// end before they exist. Each one goes when its subsystem lands.

#include "shell/screens.h"

namespace monthlog {

// Not built yet.
void MonthBrowser(platform::DosFile&, gfx::ByteString<130>&) {}

}  // namespace monthlog
