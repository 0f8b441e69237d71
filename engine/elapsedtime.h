#pragma once

#include <QString>

namespace ElapsedTime {

// The elapsed time shown to the user: "2分5秒300毫秒", "12秒40毫秒" or
// "850毫秒" (whole minutes, seconds and milliseconds, each dropped, not
// rounded). Values outside the clock's range (not finite, negative, beyond
// 64 bits) read as 0.
QString format(double seconds);

} // namespace ElapsedTime
