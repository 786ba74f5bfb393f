// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/channels.h"

namespace varnock {

namespace {
QString latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
}  // namespace

// The cast turns a negative channel into a huge index, so at() throws std::out_of_range for it as
// for 13 and above.
QString ChannelName(ChannelIndex channel) { return latin1(Channels.at(std::size_t(channel)).name); }

QString ChannelUnit(ChannelIndex channel) { return latin1(Channels.at(std::size_t(channel)).unit); }

}  // namespace varnock
