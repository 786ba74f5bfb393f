// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers say for the main window's controls. The eye takes a control's
// meaning from the caption beside it; a screen reader has only the control, so each is
// named after that caption, and what only colour or a tip tells is said in words too.
#include "app/mainwindow/mainwindow.h"
#include "app/shared/accessibleinterfaces.h"
#include "app/shared/screenreadernotice.h"
#include "decoding/cutnumbers.h"
#include "records/chartsummary.h"
#include "report/report.h"
#include "widgets/channelchart.h"
#include "widgets/entryfield.h"
#include "widgets/recordselector.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <utility>

namespace varnock {

namespace {

/// A channel's caption as a name. Channel 9's caption ends in a blank, which the screen
/// shows as nothing and a name should not carry.
QString caption(ChannelIndex k) { return ChannelName(k).trimmed(); }

/// "a", "a and b", "a, b and c".
QString listed(QStringList items, const QString &lastJoin) {
  if (items.size() < 2) return items.join(QString());
  const QString last = items.takeLast();
  return QStringLiteral("%1 %2 %3").arg(items.join(u", "), lastJoin, last);
}

/// The characters a code field lets through, read from the filter itself so that the
/// words cannot drift from it. Letters come in cut-number order (A for 1 to T for 0), the
/// order an operator knows them in.
QString cutNumberCharacters() {
  QList<QChar> letters;
  for (char16_t c = u'A'; c <= u'Z'; ++c) {
    if (IsCutNumberCharacter(c) && IsCutNumberCharacter(QChar(c).toLower())) letters << c;
  }
  auto cutDigit = [](QChar letter) {
    const QChar digit = NormalizeCutNumbers(QString(letter)).front();
    return digit == u'0' ? 10 : digit.digitValue();  // T, for 0, comes last
  };
  std::stable_sort(letters.begin(), letters.end(),
                   [&](QChar a, QChar b) { return cutDigit(a) < cutDigit(b); });
  QStringList letterTexts;
  for (QChar letter : letters) letterTexts << QString(letter);

  static constexpr std::pair<char16_t, QStringView> MarkNames[] = {{u'.', u"full stop"},
                                                                   {u'_', u"underscore"}};
  QStringList digits;
  QStringList marks;
  for (char16_t c = u'!'; c <= u'~'; ++c) {
    if (!IsCutNumberCharacter(c) || QChar(c).isLetter()) continue;
    if (QChar(c).isDigit()) {
      digits << QString(QChar(c));
      continue;
    }
    const auto *named = std::find_if(std::begin(MarkNames), std::end(MarkNames),
                                     [c](const auto &mark) { return mark.first == c; });
    marks << (named != std::end(MarkNames) ? named->second.toString() : QString(QChar(c)));
  }
  return QStringLiteral("the cut-number letters %1 in either case, the digits %2, %3")
      .arg(letterTexts.join(u' '), listed(digits, QStringLiteral("and")),
           listed(marks, QStringLiteral("or")));
}

QString codeFieldDescription(const EntryField &field) {
  if (field.cutNumberFilter()) {
    return QStringLiteral("Takes %1 characters: %2.")
        .arg(field.maxLength())
        .arg(cutNumberCharacters());
  }
  return QStringLiteral("Takes up to %1 characters of any kind; a code of 3 decodes: %2.")
      .arg(field.maxLength())
      .arg(cutNumberCharacters());
}

}  // namespace

void MainWindow::describeControls() {
  for (ChannelIndex k = 0; k < ChannelCount; ++k) {
    const auto slot = std::size_t(k);
    EntryField *field = m_codeFields[slot];
    field->setAccessibleName(QStringLiteral("Code %1, %2").arg(k).arg(caption(k)));
    field->setAccessibleDescription(restingDescription(k));

    // The box reads its value with the unit; codeFieldChanged keeps that up to date.
    m_valueBoxes[slot]->setAccessibleName(QStringLiteral("%1 value").arg(caption(k)));
    SetSpokenText(m_valueBoxes[slot], SpokenText(m_valueBoxes[slot]));

    // The round buttons' group is said once, as the focus enters it (accessibleinterfaces.cpp).
    if (QRadioButton *selector = m_chartSelectors[slot]) UseOwnAccessibleInterface(selector);
  }
  nameChartSelectors();

  // The markers are tab stops: each says once, briefly, what it holds. Read through our
  // own text interface they read whole and without "selected" (accessibleinterfaces.h).
  for (QLineEdit *marker : m_markers) {
    const QString text = marker->text();
    const auto same = std::count_if(m_markers.begin(), m_markers.end(),
                                    [&text](QLineEdit *other) { return other->text() == text; });
    const auto place =
        std::count_if(m_markers.begin(), std::find(m_markers.begin(), m_markers.end(), marker),
                      [&text](QLineEdit *other) { return other->text() == text; }) +
        1;
    marker->setAccessibleName(same == 1 ? QStringLiteral("Call sign")
                                        : QStringLiteral("Marker %1 of %2").arg(place).arg(same));
    SetSpokenText(marker, text);
  }

  // Until a paste the chart is empty; describeChart names it after each plot.
  m_chart->setAccessibleName(QStringLiteral("Empty"));
  m_chart->setAccessibleDescription(QStringLiteral("Paste beacon lines to chart a channel"));
  UseOwnAccessibleInterface(m_chart);

  m_pasteArea->setAccessibleName(QStringLiteral("Telemetry to decode"));
  m_clearButton->setAccessibleName(QStringLiteral("Clear pasted telemetry"));
  m_clearButton->setAccessibleDescription(
      QStringLiteral("Empties the paste area, and with it the records"));
  m_saveButton->setAccessibleName(QStringLiteral("Save report"));
  m_saveButton->setAccessibleDescription(
      QStringLiteral("Writes the report to %1 in the working folder").arg(ReportFileName));

  // The indicator's tip, where a paste too long for the store says so, is its description
  // by Qt's default, and the notice reads it out as it comes.
  m_positionIndicator->setAccessibleName(QStringLiteral("Record position"));
  SetSpokenText(m_positionIndicator, m_recordSelector->spokenPosition());
  m_notice = new ScreenReaderNotice(centralWidget());

  // The selector reads as a spin box, "Record 2 of 5" (accessibleinterfaces.cpp).
  m_recordSelector->setAccessibleName(QStringLiteral("Record selector"));
  UseOwnAccessibleInterface(m_recordSelector);
}

QString MainWindow::restingDescription(ChannelIndex k) const {
  // The characters are said once, on the field the window starts in.
  if (k == 0)
    return codeFieldDescription(*m_codeFields[0]) + QStringLiteral(" Entering empties it.");
  return QStringLiteral("Entering empties it.");
}

void MainWindow::nameChartSelectors() {
  // Each button says its channel's value in the record shown, as the box beside it does.
  for (ChannelIndex k = FirstNumericChannel; k < ChannelCount; ++k) {
    const QString value = SpokenText(m_valueBoxes[std::size_t(k)]);
    const QString name = value.isEmpty() ? QStringLiteral("Chart %1").arg(caption(k))
                                         : QStringLiteral("Chart %1, %2").arg(caption(k), value);
    QRadioButton *selector = m_chartSelectors[std::size_t(k)];
    if (selector->accessibleName() != name) selector->setAccessibleName(name);
  }
}

void MainWindow::describeChart(ChannelIndex k, const QList<std::optional<double>> &values) {
  m_chart->setAccessibleName(caption(k));
  m_chart->setAccessibleDescription(ChartSummary(k, values, m_decimalSeparator));
}

}  // namespace varnock
