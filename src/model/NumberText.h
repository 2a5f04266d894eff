#pragma once

#include <QString>

namespace zered {

// printf's "%.<decimals>f": the exact binary value rounded half to even, but never in the process
// locale, so a French desktop still reads "2.5".
QString fixedNumber(double value, int decimals);

// "%.0f" when the value is whole, "%.1f" otherwise: how answers and slider values read.
QString wholeOrOneDecimal(double value);

} // namespace zered
