// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The About window: title, credit, version, a picture and two links that the desktop
// opens (the web page in the browser, the address in a new mail).

#include <QWidget>

class QLabel;

namespace varnock {

class LinkLabel;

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

 private:
  /// What screen readers say for the picture and the links (aboutwindow_accessibility.cpp).
  void describeControls(QLabel *picture, LinkLabel *homepage, LinkLabel *mail);
};

}  // namespace varnock
