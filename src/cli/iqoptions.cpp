// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/iqoptions.h"

#include <QStringList>

#include <cmath>

namespace varnock::cli {

namespace {

/// A rate with an optional k or M: "250000", "250k", "2.4M".
std::optional<double> RateFrom(QString text) {
  double unit = 1;
  // The k may be in either case but the M must be a capital: "2.4m" keeps its letter and fails to
  // parse. "2.4M" loses its last character and gives 2.4 * 1e6 = 2400000.
  if (text.endsWith(u'k', Qt::CaseInsensitive)) unit = 1e3;
  if (text.endsWith(u'M')) unit = 1e6;
  if (unit != 1) text.chop(1);
  bool ok = false;
  const double value = text.toDouble(&ok) * unit;
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!ok || !(value >= 1000 && value <= 1e9)) return std::nullopt;
  return value;
}

}  // namespace

audio::iq::IqHints IqHintsFrom(const QCommandLineParser &parser, const IqCommandLine &given,
                               const std::function<void(const QString &)> &fail) {
  audio::iq::IqHints hints;
  if (parser.isSet(given.rate)) {
    hints.rateHz = RateFrom(parser.value(given.rate));
    if (!hints.rateHz)
      fail(QStringLiteral("--rate takes samples a second, 1000 to 1e9: 250000, 250k or 2.4M"));
  }
  if (parser.isSet(given.centre)) {
    bool ok = false;
    const double megahertz = parser.value(given.centre).toDouble(&ok);
    // Negated for NaN as well. Past this check 435.800 MHz is stored as 435800000 Hz.
    if (!ok || !(megahertz > 0 && megahertz < 1e6))
      fail(QStringLiteral("--centre takes the band's centre in MHz, such as 435.800"));
    hints.centreHz = megahertz * 1e6;
  }
  if (parser.isSet(given.iqFormat)) {
    QString why;
    hints.format = audio::iq::SampleFormatNamed(parser.value(given.iqFormat), &why);
    if (!hints.format) fail(QStringLiteral("--iq-format: %1").arg(why));
  }
  // Must come after all three are read: a single one of them is enough to set it.
  hints.raw = hints.rateHz || hints.centreHz || hints.format;
  return hints;
}

std::optional<UdpListen> UdpListenFrom(const QString &text) {
  UdpListen listen;
  QString port = text;
  // The last colon parts address and port, since an IPv6 address holds colons itself: "[::]:7355"
  // splits into "[::]" and "7355". Without a colon the whole text is the port, and the address
  // keeps its default.
  const qsizetype colon = text.lastIndexOf(u':');
  if (colon >= 0) {
    listen.address = text.left(colon);
    port = text.mid(colon + 1);
    // An IPv6 address is written in brackets, as in URLs: [::1]:7355.
    if (listen.address.startsWith(u'[') && listen.address.endsWith(u']'))
      listen.address = listen.address.mid(1, listen.address.size() - 2);
    // Checked after the brackets are gone, so both ":7355" and "[]:7355" are refused.
    if (listen.address.isEmpty()) return std::nullopt;
  }
  bool ok = false;
  listen.port = port.toInt(&ok);
  if (!ok || listen.port < 1 || listen.port > 65535) return std::nullopt;
  return listen;
}

QString IqOptionHint(const audio::iq::IqOpening &opening) {
  QStringList options;
  if (opening.needsFormat) options << QStringLiteral("--iq-format FORMAT");
  if (opening.needsRate) options << QStringLiteral("--rate HZ");
  if (opening.needsCentre) options << QStringLiteral("--centre MHZ");
  if (options.isEmpty()) return {};
  // The last option is taken out so that "and" stands before it and commas part the others: three
  // give "give --iq-format FORMAT, --rate HZ and --centre MHZ", one gives just "give --rate HZ".
  const QString last = options.takeLast();
  return QStringLiteral("give ") +
         (options.isEmpty() ? last
                            : options.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}

}  // namespace varnock::cli
