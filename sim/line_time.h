// Time on the simulated line: the device model and the terminal both count in it.
#pragma once

#include <chrono>

// The model only names its time points; the loop reads the clock and hands them on.
using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

// Ten bit times at 9600 baud.
inline constexpr std::chrono::microseconds byte_time{1042};
