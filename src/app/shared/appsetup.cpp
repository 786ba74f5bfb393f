// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/appsetup.h"

#include "app/shared/uistyle.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace varnock {

QIcon ApplicationIcon() {
  // Pictures, not the SVG: reading SVG would load the SVG modules at every start. The
  // window needs the small sizes only; the desktop takes larger ones from the icon theme.
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    icon.addFile(QStringLiteral(":/varnock/icons/varnock-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

void ConfigureApplication() {
  QApplication::setApplicationName(QStringLiteral("Varnock"));
  QApplication::setDesktopFileName(QStringLiteral("org.example.varnock"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Everything without a font of its own (menus, tooltips, dialogs, the chart) uses the
  // window's face, so no other font has to be loaded.
  QApplication::setFont(ui::SansFont(8.25));
  QApplication::setWindowIcon(ApplicationIcon());
}

namespace {

struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};

std::vector<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

/// The one line for a display that cannot be opened: Qt's own reason where it gave one
/// ("could not connect to display :1"), its fatal message otherwise.
QString displayFailureLine(const QString &fatal) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    return QStringLiteral(
        "varnock: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)");
  }
  QString reason = fatal;
  for (const HeldMessage &held : heldMessages) {
    if (held.category.startsWith("qt.qpa") && held.text.contains(u"connect")) {
      reason = held.text;
      break;
    }
  }
  return QStringLiteral("varnock: cannot open a window: ") + reason.section(u'\n', 0, 0).trimmed();
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(displayFailureLine(text)));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  heldMessages.push_back({type, QByteArray(context.category), text});
}

}  // namespace

DisplayConnectionGuard::DisplayConnectionGuard() {
  previousHandler = qInstallMessageHandler(holdMessage);
}

DisplayConnectionGuard::~DisplayConnectionGuard() {
  qInstallMessageHandler(previousHandler);
  for (const HeldMessage &held : heldMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
    previousHandler(held.type, context, held.text);
  }
  heldMessages.clear();
}

}  // namespace varnock
