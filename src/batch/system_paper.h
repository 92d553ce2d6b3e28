// The paper the system names, as Debian's libpaper finds it: PAPERSIZE,
// else the first word of /etc/papersize; Letter when that says letter, A4
// for anything else and when nothing says.
#pragma once

#include "report/paper.h"

namespace tbeam {

Paper system_paper();

}  // namespace tbeam
