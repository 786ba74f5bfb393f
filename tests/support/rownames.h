// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Names for the rows of GoogleTest tables, so that a failure says which case broke.

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <string_view>

namespace varnock::testing {

/// A row name from readable words: letters and digits stay, anything else becomes "_".
inline std::string RowName(std::string_view words) {
  std::string name;
  for (unsigned char c : words) name += std::isalnum(c) ? char(c) : '_';
  return name.empty() ? std::string("empty") : name;
}

/// A row name from the row's input text, behind its number so that it is unique.
inline std::string RowName(std::size_t index, const QString &text) {
  return std::to_string(index) + "_" + RowName(text.toStdString());
}

/// Names each row after the `name` member of its case.
struct ByCaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
    return RowName(info.param.name);
  }
};

}  // namespace varnock::testing
