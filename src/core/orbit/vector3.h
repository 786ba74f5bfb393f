// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few vector operations the orbit code needs, on three doubles.

#include <cmath>

namespace varnock::orbit {

struct Vector3 {
  double x = 0;
  double y = 0;
  double z = 0;

  constexpr Vector3 operator+(const Vector3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr double dot(const Vector3 &o) const { return x * o.x + y * o.y + z * o.z; }
  double norm() const { return std::sqrt(dot(*this)); }
};

}  // namespace varnock::orbit
