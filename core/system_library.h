// Windows only: a function of a system library, loaded when it is first needed rather than at
// start-up, which then does not pay for it. The library is taken from the system folder by its
// full path, so that no file of that name beside the program stands in for it, and stays loaded.
#pragma once

#ifdef _WIN32
using SystemFunction = void (*)();
// The function, null when the library or the function is not there. Cast it to its own type:
// a pointer of type void (*)() may become any other function pointer.
SystemFunction system_function(const char *library, const char *function);
#endif
