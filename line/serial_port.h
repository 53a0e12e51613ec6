// The local serial port as a line, one realisation for each platform (serial_posix.cpp,
// serial_win32.cpp).
#pragma once

#include <string>

#include "line/line.h"

// Opens and sets up the named port with the settings and discards whatever both its queues held,
// so that nothing of an earlier exchange is read as this one's. The line is binary-clean
// whatever another program left on the port: no flow control beyond the settings', no
// stripping, no replacement of bytes. Nothing is left open when it fails. On Windows the name
// is a device name such as "COM1". Elsewhere "COMn" stands for /dev/ttyS(n-1), a name holding a
// "/" is the device's path, and the device is held exclusively while it is open.
Line open_serial_line(const std::string &port, const LineSettings &settings);
