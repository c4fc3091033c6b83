#pragma once
// std::chrono's clocks, durations, time points and literals for headers. libstdc++'s <chrono>
// also brings the calendar, time zones and their stream output (<sstream>): a tenth of what a
// file of the shell parses. Its core header holds everything the headers here use; a source
// that prints durations or uses the calendar includes <chrono> itself.

#if __has_include(<bits/chrono.h>)
#include <bits/chrono.h>
#else
#include <chrono>
#endif
