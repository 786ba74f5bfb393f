// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/accessibleinterfaces.h"

#include "app/shared/screenreadernotice.h"
#include "widgets/channelchart.h"
#include "widgets/linklabel.h"
#include "widgets/meterbar.h"
#include "widgets/recordselector.h"
#include "widgets/timechart.h"
#include "widgets/waterfall.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QRadioButton>

#include <mutex>

namespace varnock {

namespace {

// A dynamic property, so that the value boxes stay plain line edits.
constexpr char SpokenTextProperty[] = "varnockSpokenText";

/// The base of ours, by which UseOwnAccessibleInterface knows them.
class OwnAccessible : public QAccessibleWidget {
 public:
  using QAccessibleWidget::QAccessibleWidget;
};

/// The text interface of a control that has no text of its own but a sentence to be read
/// for it: no caret, no selection, one run of attributes.
class ReadOnlySentence : public QAccessibleTextInterface {
 public:
  void selection(int, int *startOffset, int *endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    return sentence().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return int(sentence().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint &) const override { return 0; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int *startOffset, int *endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
  }

 protected:
  virtual QString sentence() const = 0;
};

/// A read-only box that reads as a text of its own: a value box reads its value with the
/// unit the label beside it shows, and says when its code does not decode. It has no caret
/// and no selection: the box is read, not edited.
class SpokenTextAccessible : public OwnAccessible, public ReadOnlySentence {
 public:
  explicit SpokenTextAccessible(QLineEdit *box) : OwnAccessible(box, QAccessible::EditableText) {}

  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value) return sentence();
    return QAccessibleWidget::text(type);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
  }
  QRect characterRect(int) const override { return rect(); }

 protected:
  QString sentence() const override { return widget()->property(SpokenTextProperty).toString(); }
};

/// A chart as one object: its name and description tell what it shows. Inside, the
/// scroll area's viewport and its hidden scroll bars would only be stops without a name.
class ChartAccessible : public OwnAccessible {
 public:
  explicit ChartAccessible(QWidget *chart) : OwnAccessible(chart, QAccessible::Chart) {}

  int childCount() const override { return 0; }
  QAccessibleInterface *child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};

/// A link label as a link: its address is its name, and pressing it opens it.
class LinkAccessible : public OwnAccessible {
 public:
  explicit LinkAccessible(LinkLabel *link) : OwnAccessible(link, QAccessible::Link) {}

  QString text(QAccessible::Text type) const override {
    const bool named = !link()->accessibleName().isEmpty();
    if (type == QAccessible::Value || (type == QAccessible::Name && !named)) return link()->text();
    return QAccessibleWidget::text(type);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    return state;
  }
  QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }
  void doAction(const QString &action) override {
    if (action == pressAction()) {
      link()->activate();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }
  QStringList keyBindingsForAction(const QString &action) const override {
    if (action == pressAction()) return {QKeySequence(Qt::Key_Return).toString()};
    return QAccessibleWidget::keyBindingsForAction(action);
  }

 private:
  LinkLabel *link() const { return static_cast<LinkLabel *>(widget()); }
};

/// A control read as a spin box whose value is a sentence: Orca reads each step of a spin
/// box as its text.
class SentenceSpinBox : public OwnAccessible,
                        public QAccessibleValueInterface,
                        public ReadOnlySentence {
 public:
  explicit SentenceSpinBox(QWidget *widget) : OwnAccessible(widget, QAccessible::SpinBox) {}

  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface *>(this);
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value) return sentence();
    return QAccessibleWidget::text(type);
  }
};

/// The record selector as a spin box: Orca reads a scroll bar's steps as bare numbers and
/// drops its description's changes.
class RecordSelectorAccessible : public SentenceSpinBox {
 public:
  explicit RecordSelectorAccessible(RecordSelector *selector) : SentenceSpinBox(selector) {}

  QVariant currentValue() const override { return selector()->value(); }
  void setCurrentValue(const QVariant &value) override { selector()->setValue(value.toInt()); }
  QVariant maximumValue() const override { return selector()->maximum(); }
  QVariant minimumValue() const override { return selector()->minimum(); }
  QVariant minimumStepSize() const override { return selector()->singleStep(); }

 protected:
  QString sentence() const override { return selector()->spokenPosition(); }

 private:
  RecordSelector *selector() const { return static_cast<RecordSelector *>(widget()); }
};

/// The waterfall as a spin box over the pitch listened at: the arrow keys move it, and
/// Orca reads each step as the text, "Listening at 810 Hz".
class WaterfallAccessible : public SentenceSpinBox {
 public:
  explicit WaterfallAccessible(Waterfall *waterfall) : SentenceSpinBox(waterfall) {}

  // The value is the pitch in hertz, 0 while it listens anywhere.
  QVariant currentValue() const override { return waterfall()->listenFrequency().value_or(0); }
  void setCurrentValue(const QVariant &value) override {
    waterfall()->chooseFrequency(value.toDouble());
  }
  QVariant maximumValue() const override { return waterfall()->topFrequency(); }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return 10.0; }

 protected:
  QString sentence() const override { return waterfall()->spokenListening(); }

 private:
  Waterfall *waterfall() const { return static_cast<Waterfall *>(widget()); }
};

/// A round button in a titled group. Qt labels every control in a group box by the box's
/// title; Orca, which says the group as it enters it, says that label again before each
/// round button ("Telemetry Data panel. Telemetry Data."). Without that relation the group
/// is said once, on the way in.
class GroupedRadioButtonAccessible : public OwnAccessible {
 public:
  explicit GroupedRadioButtonAccessible(QRadioButton *button)
      : OwnAccessible(button, QAccessible::RadioButton) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button()->isChecked();
    return state;
  }
  QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto found = QAccessibleWidget::relations(match);
    QObject *group = widget()->parentWidget();
    found.removeIf([group](const QPair<QAccessibleInterface *, QAccessible::Relation> &relation) {
      return relation.second == QAccessible::Label && relation.first->object() == group;
    });
    return found;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (button()->isEnabled()) names.prepend(toggleAction());
    return names;
  }
  void doAction(const QString &action) override {
    // A click, as Space gives: the window acts on clicks.
    if (action == toggleAction()) {
      if (button()->isEnabled()) button()->click();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  QRadioButton *button() const { return static_cast<QRadioButton *>(widget()); }
};

bool isClass(const QString &className, const QMetaObject &metaObject) {
  return className == QLatin1StringView(metaObject.className());
}

QAccessibleInterface *accessibleInterfaceFor(const QString &className, QObject *object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto *widget = static_cast<QWidget *>(object);
  if (isClass(className, QLineEdit::staticMetaObject) &&
      object->property(SpokenTextProperty).isValid()) {
    return new SpokenTextAccessible(static_cast<QLineEdit *>(widget));
  }
  if (isClass(className, RecordSelector::staticMetaObject)) {
    return new RecordSelectorAccessible(static_cast<RecordSelector *>(widget));
  }
  if (isClass(className, Waterfall::staticMetaObject)) {
    return new WaterfallAccessible(static_cast<Waterfall *>(widget));
  }
  if (isClass(className, MeterBar::staticMetaObject)) {
    return new OwnAccessible(widget, QAccessible::StaticText);
  }
  if (isClass(className, QRadioButton::staticMetaObject) &&
      qobject_cast<QGroupBox *>(widget->parentWidget())) {
    return new GroupedRadioButtonAccessible(static_cast<QRadioButton *>(widget));
  }
  if (isClass(className, ChannelChart::staticMetaObject) ||
      isClass(className, TimeChart::staticMetaObject)) {
    return new ChartAccessible(widget);
  }
  if (isClass(className, LinkLabel::staticMetaObject)) {
    return new LinkAccessible(static_cast<LinkLabel *>(widget));
  }
  if (isClass(className, ScreenReaderNotice::staticMetaObject)) {
    return new OwnAccessible(widget, QAccessible::Notification);
  }
  if (isClass(className, NoticeText::staticMetaObject)) {
    return new OwnAccessible(widget, QAccessible::StaticText);
  }
  return nullptr;
}

}  // namespace

void UseOwnAccessibleInterface(QObject *object) {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(accessibleInterfaceFor); });
  QAccessibleInterface *made = QAccessible::queryAccessibleInterface(object);
  if (made && !dynamic_cast<OwnAccessible *>(made)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

void SetSpokenText(QLineEdit *box, const QString &text) {
  const QVariant before = box->property(SpokenTextProperty);
  if (before.isValid() && before.toString() == text) return;
  box->setProperty(SpokenTextProperty, text);
  if (!before.isValid()) UseOwnAccessibleInterface(box);
  if (QAccessible::isActive()) {
    // The box reports its own text changing; this tells what a screen reader now reads.
    QAccessibleTextUpdateEvent event(box, 0, before.toString(), text);
    QAccessible::updateAccessibility(&event);
  }
}

QString SpokenText(const QLineEdit *box) { return box->property(SpokenTextProperty).toString(); }

}  // namespace varnock
