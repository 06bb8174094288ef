// Text forms of floating-point numbers shared by the JSON writer and the
// message formatter: the shortest decimal that reads back to the same value,
// always recognisable as a float (".0" after a whole number).
#pragma once

#include <string>

namespace vorna::core {

// Plain notation from 1e-5 up to below 1e16 (224.0, 0.5, 0.00001), exponent
// notation outside (1e16, 1.5e-7). Non-finite values give "NaN", "inf" and
// "-inf"; the JSON writer never asks for those.
void append_float(std::string& out, double value);
// The same for a 32-bit value: the shortest text that reads back to it.
void append_float(std::string& out, float value);

std::string float_text(double value);
std::string float_text(float value);

} // namespace vorna::core
