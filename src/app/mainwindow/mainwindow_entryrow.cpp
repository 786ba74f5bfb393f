// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window does when its controls change: read the controls, ask the core,
// apply the answer.
#include "app/about/aboutwindow.h"
#include "app/mainwindow/mainwindow.h"
#include "app/shared/accessibleinterfaces.h"
#include "app/shared/colours.h"
#include "app/shared/quietrefill.h"
#include "app/shared/screenreadernotice.h"
#include "app/shared/uistyle.h"
#include "decoding/decodefield.h"
#include "decoding/spokenvalue.h"
#include "widgets/entryfield.h"
#include "widgets/recordselector.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace varnock {

void MainWindow::wireEvents() {
  for (ChannelIndex i = 0; i < ChannelCount; ++i) {
    EntryField *field = m_codeFields[std::size_t(i)];
    // textChanged runs inside setText, so code that fills a field gets it decoded too.
    connect(field, &QLineEdit::textChanged, this, [this, i] { codeFieldChanged(i); });
    connect(field, &EntryField::focusGained, this, [this, i] { codeFieldEntered(i); });
  }
  // Emptying the paste area parses it like any other change.
  connect(m_clearButton, &QPushButton::clicked, m_pasteArea, &QPlainTextEdit::clear);
  connect(m_pasteArea, &QPlainTextEdit::textChanged, this, &MainWindow::ParseTelemetry);
  connect(m_recordSelector, &RecordSelector::positionChanged, this,
          &MainWindow::recordSelectorMoved);
  // A spin box says nothing at its ends; here the end is said, so that a key is never
  // met with silence.
  connect(m_recordSelector, &RecordSelector::stepRefused, this,
          [this] { m_notice->announce(m_recordSelector->spokenPosition()); });
  for (ChannelIndex k = FirstNumericChannel; k < ChannelCount; ++k) {
    connect(m_chartSelectors[std::size_t(k)], &QRadioButton::clicked, this,
            [this, k] { SelectChartChannel(k); });
  }
  connect(m_saveButton, &QPushButton::clicked, this, &MainWindow::SaveReport);
}

void MainWindow::codeFieldChanged(ChannelIndex i) {
  const auto slot = std::size_t(i);
  const FieldDecoding decoded = DecodeField(i, m_codeFields[slot]->text(), m_decimalSeparator);
  // The field gets its final colour in one step: a red step first would never be seen
  // (nothing paints in between) and palette changes are most of what a paste costs.
  ui::SetBackground(m_codeFields[slot], decoded.decodes ? ColorValid : ColorInvalid);
  SetTextIfChanged(m_valueBoxes[slot], decoded.text);
  const QString spoken = SpokenValue(i, decoded.text, decoded.decodes);
  SetSpokenText(m_valueBoxes[slot], spoken);
  // A spreadsheet speaks the cell it computes: the value is said once the code typed is
  // complete, since the eye sees it change in the panel below.
  EntryField *field = m_codeFields[slot];
  if (!field->hasFocus() || QuietRefill::active()) return;
  if (field->text().size() == 3) m_notice->announce(spoken);
  // Where Am I reads the description: the value while there is one.
  field->setAccessibleDescription(field->text().size() >= 3 ? spoken + u'.'
                                                            : restingDescription(i));
}

void MainWindow::codeFieldEntered(ChannelIndex i) {
  EntryField *field = m_codeFields[std::size_t(i)];
  // Said as the field is reached: the focus is reported after this runs.
  field->setAccessibleDescription(field->text().isEmpty()
                                      ? restingDescription(i)
                                      : QStringLiteral("Emptied, was %1.").arg(field->text()));
  {
    // The emptying is told by the description. Its own text events would reach Orca
    // before the focus does, and Orca, having moved to the field with them, would then
    // let the focus pass unannounced.
    const QuietRefill quiet;
    field->setText(QString());
  }
  ui::SetBackground(field, ColorWhite);
}

void MainWindow::showAboutWindow() {
  if (!m_aboutWindow) m_aboutWindow = new AboutWindow(this);
  m_aboutWindow->showOverOwner();
}

}  // namespace varnock
