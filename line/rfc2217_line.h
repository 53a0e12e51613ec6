// Telnet with the COM port control option (RFC 2217) as a filter over a byte stream: the line it
// gives carries the device's bytes, while the stream below carries them wrapped in Telnet, and
// the serial settings go to the server as commands whose confirmations are checked. The stream
// may be any line: a TCP connection, or a line in memory in a test.
#pragma once

#include <cstdint>

#include "line/line.h"

// Negotiates BINARY, SUPPRESS-GO-AHEAD and COM-PORT-OPTION, sends the settings and the purge of
// the server's buffers together and waits for their confirmations, all within timeout_ms; every
// data byte before the purge's confirmation is dropped. Takes the stream
// over, the failed one too. When the stream failed during the set-up, the failure's server_text
// holds what the server sent as data meanwhile.
Line open_rfc2217_line(Line stream, const LineSettings &settings, int32_t timeout_ms);
