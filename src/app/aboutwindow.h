// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The About window: title, credit, version, a picture and two links that the desktop
// opens (the web page in the browser, the address in a new mail).

#include <QWidget>

namespace varnock {

inline constexpr QStringView Homepage = u"https://varnock.example.org/";
inline constexpr QStringView MailAddress = u"varnock@example.org";

/// Opens a web address, blanks around it trimmed, in the desktop's browser.
void OpenHomepage(const QString &address);
/// Starts a mail to `address` in the desktop's mail program.
void OpenMail(const QString &address);

class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AboutWindow(QWidget *owner = nullptr);

  /// Shows the window, centred over its owner when it was hidden, and brings it forward.
  void showOverOwner();
};

}  // namespace varnock
