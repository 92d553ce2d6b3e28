// The paper the system names, as Debian's libpaper finds it: PAPERSIZE,
// else the first word of /etc/papersize; Letter when that says letter, A4
// for anything else and when nothing says.
#pragma once

#include "report/paper.h"

namespace tbeam {

// `papersize_file` is the system's own but for tests.
Paper system_paper(const char* papersize_file = "/etc/papersize");

}  // namespace tbeam
