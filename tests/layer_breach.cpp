// Built by a test that expects it not to compile: its target links the
// dialogue alone, which must not see the table of cases (nor the terminal)
// however the build is laid out.
#include "table/table_file.h"

int main() { return 0; }
