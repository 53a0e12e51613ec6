/*
 * Stubs for Windows: no limit is raised, and 0 reports none.
 */
#include "line/open_files.h"

void make_room_for_lines(int32_t) {}

int32_t open_files_limit() { return 0; }
