// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/archiverecord.h"

#include <array>
#include <utility>

namespace varnock::archive {

namespace {

// One table serves both directions, so a name written for a kind reads back as that kind. Archives
// hold these words: changing one would leave stored sources unrecognised.
constexpr std::array<std::pair<SourceKind, QStringView>, 4> KindNames{{
    {SourceKind::Recording, u"recording"},
    {SourceKind::SoundInput, u"sound input"},
    {SourceKind::Paste, u"paste"},
    {SourceKind::Log, u"log"},
}};

}  // namespace

QString SourceKindName(SourceKind kind) {
  for (const auto &[each, name] : KindNames) {
    if (each == kind) return name.toString();
  }
  return {};
}

// The match is exact, including case: "Log" gives none.
std::optional<SourceKind> SourceKindNamed(QStringView name) {
  for (const auto &[kind, each] : KindNames) {
    if (each == name) return kind;
  }
  return std::nullopt;
}

}  // namespace varnock::archive
