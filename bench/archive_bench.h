// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive's figures in varnock_bench: storing a log, reading a year back, the History
// window on that year. The benchmarks register themselves; the rows go into the table.

#include <QString>

#include <functional>
#include <string>

namespace varnock::bench {

struct Figures {
  std::function<double(const std::string &name)> milliseconds;
  std::function<double(const std::string &name, const std::string &counter)> counter;
};
using PrintRow =
    std::function<void(const char *figure, const QString &measured, const QString &reference,
                       double ratio, const char *target, bool met)>;

void PrintArchiveRows(const Figures &figures, const PrintRow &printRow);

}  // namespace varnock::bench
