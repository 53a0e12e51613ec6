// How many files (ports, sockets, pipes) a run may hold open at once: a run of many devices side
// by side holds a connection for each, and the system's usual soft limit may be lower.
#pragma once

#include <cstdint>

// Makes room for this many lines open at once: raises the soft limit of open files to the hard
// limit when it is lower than they need, as far as the system lets it. Nothing on Windows, whose
// sockets and ports count against no such limit.
void make_room_for_lines(int32_t lines);
// The limit of open files now; 0 where there is none.
int32_t open_files_limit();
