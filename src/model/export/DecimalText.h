#pragma once

#include <QString>

namespace tolva {

// The shortest text that reads back as the same finite double, always with a
// "." so that Nix and YAML take it for a decimal rather than an integer:
// plain for ordinary magnitudes (0.5, 48.0), with an exponent for very large
// or very small ones (1.0e-05, 1.0e+16). The exponent keeps its sign, which
// YAML 1.1 needs to read the text as a number.
QString decimalText(double value);

} // namespace tolva
