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
    field->setAccessibleDescription(codeFieldDescription(*field));

    // The box reads its value with the unit; codeFieldChanged keeps that up to date.
    m_valueBoxes[slot]->setAccessibleName(QStringLiteral("%1 value").arg(caption(k)));
    SetSpokenText(m_valueBoxes[slot], SpokenText(m_valueBoxes[slot]));

    if (QRadioButton *selector = m_chartSelectors[slot]) {
      selector->setAccessibleName(QStringLiteral("Chart %1").arg(caption(k)));
    }
  }

  // The markers are tab stops; their names say at once that there is nothing to do.
  for (QLineEdit *marker : m_markers) {
    const QString text = marker->text();
    const auto same = std::count_if(m_markers.begin(), m_markers.end(),
                                    [&text](QLineEdit *other) { return other->text() == text; });
    const auto place =
        std::count_if(m_markers.begin(), std::find(m_markers.begin(), m_markers.end(), marker),
                      [&text](QLineEdit *other) { return other->text() == text; }) +
        1;
    marker->setAccessibleName(
        same == 1
            ? QStringLiteral("Fixed beacon marker %1").arg(text)
            : QStringLiteral("Fixed beacon marker %1, %2 of %3").arg(text).arg(place).arg(same));
    marker->setAccessibleDescription(
        QStringLiteral("Every beacon line has this text here; nothing to enter"));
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
  m_notice = new ScreenReaderNotice(centralWidget());
  m_notice->announceToolTipsOf(m_positionIndicator);

  // The selector's value is its position; its description adds the count, as the
  // indicator beside it shows them, and follows the indicator.
  m_recordSelector->setAccessibleName(QStringLiteral("Record"));
  auto describePosition = [this] {
    const int count = m_store.recordCount();
    m_recordSelector->setAccessibleDescription(
        count > 0 ? QStringLiteral("Record %1 of %2").arg(m_recordSelector->value()).arg(count)
                  : QStringLiteral("No records"));
  };
  describePosition();
  connect(m_positionIndicator, &QLineEdit::textChanged, this, describePosition);
}

void MainWindow::describeChart(ChannelIndex k, const QList<std::optional<double>> &values) {
  m_chart->setAccessibleName(caption(k));
  m_chart->setAccessibleDescription(ChartSummary(k, values, m_decimalSeparator));
}

}  // namespace varnock
