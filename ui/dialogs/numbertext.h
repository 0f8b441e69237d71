#pragma once

#include <QString>

#include <cstdint>

// Numbers typed into the seal editor's text fields. Blanks around the
// number are allowed; the decimal point is ".".
namespace NumberText {

// The text read as a finite real number, or `fallback` ("abc", "", "nan",
// "inf" give the fallback).
double realOr(const QString &text, double fallback);

// The text read as a whole number the store can hold (signed 32-bit), or
// `fallback` ("12.5", "abc" and "99999999999" give the fallback).
int64_t wholeOr(const QString &text, int64_t fallback);

// `value` truncated toward zero, in decimal: 12.5 → "12", -0.5 → "0".
// Values beyond the 64-bit range (and NaN) give "0".
QString wholeText(double value);

} // namespace NumberText
