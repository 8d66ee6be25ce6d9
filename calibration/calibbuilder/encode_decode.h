#pragma once
// The level scaling curve: maps a level through the inverse of i -> 255 i / r(i),
// r running from 2.55 x the low percentage at level 0 to 2.55 x the high one
// at level 255.
#include <cstdint>

class CEncodeDecode {
 public:
  // Percentages at level 0 and at level 255 (100 and 100: the identity).
  void Setup(int low, int high);
  // The mapped level of x (clamped to 0 .. 255), rounded to a whole number.
  int Map(double x) const;
  const double* Table() const { return table_; }

 private:
  double low_ = 100, high_ = 100;
  double table_[257] = {};
};
