#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace zered {

// printf's "%.<decimals>f": the exact binary value rounded half to even, but never in the process
// locale, so a French desktop still reads "2.5".
QString fixedNumber(double value, int decimals);

// "%.0f" when the value is whole, "%.1f" otherwise: how answers and slider values read.
QString wholeOrOneDecimal(double value);

// A decimal literal as the C locale reads it ("85", "-2.5", ".5", "1e3"), the whole text and
// nothing else: no blanks, no "inf" or "nan". Infinite or out-of-range values count as no number,
// so what is read survives a JSON round trip.
std::optional<double> readDecimal(QStringView text);

} // namespace zered
