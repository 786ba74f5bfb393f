// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history/historywindow.h"

#include "app/history/passlistmodel.h"
#include "app/shared/archivekeeper.h"
#include "app/shared/screenreadernotice.h"
#include "decoding/channels.h"
#include "widgets/timechart.h"

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QTimer>

#include <array>

namespace varnock {

namespace {

/// One colour a channel, told apart by most eyes whatever their colour vision (the
/// Okabe–Ito set, without its yellow, which white swallows).
QColor channelColour(int channel) {
  // Built on the first call and kept, as each trace asks for a colour at every load.
  static const std::array<QColor, 7> Colours = {QColor(0x00, 0x72, 0xB2), QColor(0xD5, 0x5E, 0x00),
                                                QColor(0x00, 0x9E, 0x73), QColor(0xCC, 0x79, 0xA7),
                                                QColor(0xE6, 0x9F, 0x00), QColor(0x56, 0xB4, 0xE9),
                                                QColor(0x00, 0x00, 0x00)};
  // The colour hangs on the channel's number alone, so it stays the same whatever else is charted.
  // With seven colours, channel 2 takes entry 2 and channel 9 takes it again (9 % 7 = 2).
  return Colours[std::size_t(channel) % Colours.size()];
}

QString dayText(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

// The keeper is borrowed, not owned. The decimal separator has to be set before the body runs,
// since buildControls() hands it to the chart.
HistoryWindow::HistoryWindow(ArchiveKeeper *keeper, QWidget *owner)
    : QMainWindow(owner, Qt::Window),
      m_keeper(keeper),
      m_decimalSeparator(QLocale().decimalPoint().front()) {
  setObjectName(QStringLiteral("HistoryWindow"));
  setWindowTitle(QStringLiteral("History"));
  // layOut() puts its layout on the central widget, so this comes before buildControls().
  setCentralWidget(new QWidget(this));
  buildControls();
  resize(1000, 720);
  // Records stored while it is open are shown a moment later, a few at a time.
  connect(keeper, &ArchiveKeeper::stored, this, [this] {
    // Starting a running timer begins its wait again, so records stored in quick succession end in
    // one reload after the last of them.
    if (isVisible()) m_reloadTimer->start();
  });
}

HistoryWindow::~HistoryWindow() = default;

// The first show reads the archive; building the window reads nothing, and later shows keep what
// was loaded.
void HistoryWindow::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (!m_loaded) load();
}

void HistoryWindow::reload() { load(); }

// Every channel is checked before m_channels changes. Units are counted once each, so four
// channels on two units pass, and an empty list passes too and leaves the chart without traces.
bool HistoryWindow::chartChannels(const QList<int> &channels) {
  QStringList units;
  for (int channel : channels) {
    if (channel < FirstNumericChannel || channel >= ChannelCount) return false;
    if (!units.contains(ChannelUnit(channel))) units << ChannelUnit(channel);
  }
  if (units.size() > 2) return false;
  m_channels = channels;
  {
    // setCheckState would emit itemChanged, and channelToggled() would call back into this method
    // with the boxes half set.
    const QSignalBlocker quiet(m_channelList);
    for (int row = 0; row < m_channelList->count(); ++row) {
      QListWidgetItem *item = m_channelList->item(row);
      item->setCheckState(channels.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                              : Qt::Unchecked);
    }
  }
  // The timeline holds codes for the channels it was read with, so a new choice needs a new
  // reading. Before the first show, showEvent() does it.
  if (m_loaded) load();
  return true;
}

// Fills the empty members load() has prepared, and stops at the first problem, keeping what was
// read until then. The archive stays open afterwards for the tips, the elevations and the CSV
// export.
std::optional<archive::ArchiveProblem> HistoryWindow::readArchive() {
  m_counts = {};
  archive::ArchiveProblem problem;
  m_archive = archive::Archive::open(m_keeper->path(), archive::Archive::Purpose::Read, problem);
  if (!m_archive) return problem;
  auto counts = m_archive->counts();
  if (const auto *found = archive::ProblemIn(counts)) return *found;
  m_counts = std::get<archive::ArchiveCounts>(counts);
  // No record has a time: that is no problem, but lastMs below may only be read when there is a
  // first one.
  if (!m_counts.firstMs) return std::nullopt;
  auto timeline = m_archive->timeline(*m_counts.firstMs, *m_counts.lastMs, m_channels);
  if (const auto *found = archive::ProblemIn(timeline)) return *found;
  *m_timeline = std::move(std::get<archive::Timeline>(timeline));
  auto sources = m_archive->sources();
  if (const auto *found = archive::ProblemIn(sources)) return *found;
  m_sources = std::get<QHash<qint64, archive::Source>>(sources);
  return std::nullopt;
}

QString HistoryWindow::statusText(const std::optional<archive::ArchiveProblem> &problem) const {
  if (problem) {
    return problem->kind == archive::ArchiveProblem::Kind::Missing
               ? QStringLiteral("No records yet. They will be kept in %1.").arg(m_keeper->path())
               : problem->message();
  }
  if (!m_counts.firstMs) {
    return QStringLiteral("No record in %1 has a time, so none can be charted.")
        .arg(m_keeper->path());
  }
  // Untimed records are left out of the first number: 120 records with 5 untimed give "115
  // records", then "5 more". The path is filled in last, so that a %1 inside it is not taken for a
  // placeholder.
  QString text = QStringLiteral("%1 records from %2 to %3 in %4 passes, in %5.")
                     .arg(m_counts.records - m_counts.untimed)
                     .arg(dayText(*m_counts.firstMs), dayText(*m_counts.lastMs))
                     .arg(m_passes.size())
                     .arg(m_keeper->path());
  if (m_counts.untimed > 0) {
    text += QStringLiteral(" %1 more have no time and are not charted.").arg(m_counts.untimed);
  }
  return text;
}

void HistoryWindow::load() {
  m_loaded = true;
  // Taken before the traces are replaced. A view the user chose survives a reload; on the first
  // load m_times is still null, so the range decides.
  const std::pair<qint64, qint64> view = {m_chart->viewFromMs(), m_chart->viewToMs()};
  const bool keepView = m_range == Range::Chosen && m_times;
  // A timeline of its own: the traces shown until now keep theirs.
  m_timeline = std::make_shared<archive::Timeline>();
  m_times.reset();
  m_sources.clear();
  m_archive.reset();
  const std::optional<archive::ArchiveProblem> problem = readArchive();
  m_passes = archive::FindPasses(*m_timeline);
  // Points at the times inside the timeline but shares ownership of the whole of it, so nothing is
  // copied. The passes must reach the model before showRange(), which asks it for the reference
  // pass.
  m_times = std::shared_ptr<const std::vector<qint64>>(m_timeline, &m_timeline->timesMs);
  m_passModel->setPasses(m_passes, m_sources);
  showTraces();
  m_status->setText(statusText(problem));
  if (keepView) {
    m_chart->setView(view.first, view.second);
    describeChart();
  } else {
    showRange(m_range);
  }
}

// Trace n must stay channel m_channels[n]: tipText() turns the chart's trace number back into a
// channel that way.
void HistoryWindow::showTraces() {
  QList<TimeChart::Trace> traces;
  for (int channel : std::as_const(m_channels)) {
    TimeChart::Trace trace;
    trace.name = ChannelName(channel).trimmed();
    trace.unit = ChannelUnit(channel);
    trace.colour = channelColour(channel);
    trace.timesMs = m_times;
    // The records' codes themselves, without a copy, and what each code is worth.
    const archive::ChannelCodes &codes = codesOf(channel);
    trace.levelOf = std::shared_ptr<const std::vector<quint16>>(m_timeline, &codes.codes);
    trace.levels = archive::CodeLevels(channel, codes);
    traces.append(std::move(trace));
  }
  m_chart->setTraces(std::move(traces));
}

// The reference holds until load() replaces the timeline. The empty fallback is static, so a trace
// may point into it for as long as it likes.
const archive::ChannelCodes &HistoryWindow::codesOf(int channel) const {
  static const archive::ChannelCodes None;
  const auto found = m_timeline->channels.constFind(channel);
  return found == m_timeline->channels.cend() ? None : *found;
}

// For answers to something the user did. load() sets the label alone, so reloads in the background
// are not announced.
void HistoryWindow::say(const QString &text) {
  m_status->setText(text);
  m_notice->announce(text);
}

}  // namespace varnock
