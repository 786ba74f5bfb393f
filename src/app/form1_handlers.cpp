// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window does when its controls change: read the controls, ask the core,
// apply the answer.
#include "app/entryfield.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/recordselector.h"
#include "app/uistyle.h"
#include "decoding/colours.h"
#include "decoding/decodefield.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace varnock {

void Form1::wireEvents() {
  for (ChannelIndex i = 0; i < ChannelCount; ++i) {
    EntryField *field = m_text1[std::size_t(i)];
    // textChanged runs inside setText, so code that fills a field gets it decoded too.
    connect(field, &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
    connect(field, &EntryField::focusGained, this, [this, i] { Text1_GotFocus(i); });
  }
  connect(m_command1, &QPushButton::clicked, this, &Form1::Command1_Click);
  connect(m_text3, &QPlainTextEdit::textChanged, this, &Form1::Text3_Change);
  connect(m_hscroll1, &RecordSelector::positionChanged, this, &Form1::HScroll1_Change);
  for (ChannelIndex k = FirstNumericChannel; k < ChannelCount; ++k) {
    connect(m_option1[std::size_t(k)], &QRadioButton::clicked, this, [this, k] { Option1_Click(k); });
  }
  connect(m_save, &QPushButton::clicked, this, &Form1::Save_Click);
}

void Form1::Text1_Change(ChannelIndex i) {
  const auto slot = std::size_t(i);
  const FieldDecoding decoded = DecodeField(i, m_text1[slot]->text(), m_decimalSeparator);
  // The field gets its final colour in one step: a red step first would never be seen
  // (nothing paints in between) and palette changes are most of what a paste costs.
  ui::setBackground(m_text1[slot], decoded.colour);
  setTextIfChanged(m_text2[slot], decoded.valueText);
}

void Form1::Text1_GotFocus(ChannelIndex i) {
  EntryField *field = m_text1[std::size_t(i)];
  field->setText(QString());
  ui::setBackground(field, ColorWhite);
}

void Form1::Command1_Click() { m_text3->setPlainText(QString()); }

void Form1::MnuFileExit_Click() { QCoreApplication::exit(0); }

void Form1::MenuInfo_Click() {
  if (!m_form2) m_form2 = new Form2(this);
  m_form2->showOverOwner();
}

}  // namespace varnock
