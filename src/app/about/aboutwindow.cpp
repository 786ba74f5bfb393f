// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about/aboutwindow.h"
#include "version.h"

#include "app/shared/appsetup.h"
#include "app/shared/colours.h"
#include "app/shared/twips.h"
#include "app/shared/uistyle.h"
#include "widgets/linklabel.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QShortcut>
#include <QUrl>

namespace varnock {

namespace {

using geometry::Twips;

constexpr QSize ClientArea{geometry::ToPixels(6015), geometry::ToPixels(2580)};
constexpr Twips PictureBox{120, 120, 2145, 2385};
constexpr Twips TitleLabel{2400, 120, 3255, 375};
constexpr Twips CreditLabel{2400, 480, 3015, 255};
constexpr Twips SignLabel{2400, 840, 735, 255};
constexpr Twips VersionFrame{2400, 1200, 3495, 615};
constexpr Twips VersionLabel{120, 240, 3255, 255};
constexpr Twips HomepageCaption{2400, 2040, 855, 255};
constexpr Twips MailCaption{2400, 2280, 615, 255};
// The link labels run to the window's right margin, wider than their 1815 twips, so the
// full web address stays readable in the fonts available here.
constexpr Twips HomepageLink{3480, 2040, 2415, 255};
constexpr Twips MailLink{3480, 2280, 2415, 255};

/// The release date of this version.
constexpr QLatin1StringView ReleaseDate("December 18, 2009");

const QString VersionLine =
    QStringLiteral("Version %1    (%2)").arg(QLatin1StringView(Version), ReleaseDate);

template <typename Widget>
Widget *place(Widget *widget, const char *name, Twips rect) {
  return geometry::Place(widget, QLatin1StringView(name), rect);
}

QLabel *label(QWidget *parent, const char *name, const QString &text, Twips rect) {
  return place(new QLabel(text, parent), name, rect);
}

LinkLabel *link(QWidget *parent, const char *name, const QString &text, Twips rect) {
  auto *label = place(new LinkLabel(text, parent), name, rect);
  QFont font = ui::SansFont(8.25);
  font.setUnderline(true);
  label->setFont(font);
  ui::SetTextColour(label, ColorLink);
  return label;
}

}  // namespace

void OpenHomepage(const QString &address) {
  // The desktop tells nobody when it cannot open a link, and neither do we.
  QDesktopServices::openUrl(QUrl(address.trimmed()));
}

void OpenMail(const QString &address) {
  QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address));
}

AboutWindow::AboutWindow(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form2"));
  setWindowIcon(ApplicationIcon());
  setWindowTitle(QStringLiteral(" Info"));
  // Closing the main window ends the program even while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(ui::SansFont(8.25));
  setFixedSize(ClientArea);
  setAutoFillBackground(true);
  ui::SetBackground(this, ColorPanel);

  // The picture is stretched to its box and drawn from the SVG at exactly that size.
  auto *picture = place(new QLabel(this), "Image1", PictureBox);
  picture->setFrameShape(QFrame::Box);
  QImageReader reader(QStringLiteral(":/varnock/varnock.svg"));
  reader.setScaledSize(picture->contentsRect().size() * devicePixelRatio());
  QPixmap pixmap = QPixmap::fromImage(reader.read());
  pixmap.setDevicePixelRatio(devicePixelRatio());
  picture->setPixmap(pixmap);

  auto *title = label(this, "Label1", QStringLiteral("Varnock"), TitleLabel);
  title->setFont(ui::SansFont(12, true));
  label(this, "Label3", QStringLiteral("by the Varnock developers"), CreditLabel);
  auto *sign = label(this, "Label8", QStringLiteral("VNK"), SignLabel);
  sign->setFont(ui::SansFont(8.25, true));
  ui::SetTextColour(sign, 0x000000);

  auto *versionFrame = place(new QGroupBox(this), "Frame1", VersionFrame);
  auto *version = label(versionFrame, "Label2", QString(), VersionLabel);
  version->setAlignment(Qt::AlignCenter);
  version->setText(VersionLine);

  label(this, "Label6", QStringLiteral("Homepage:"), HomepageCaption);
  label(this, "Label7", QStringLiteral("e-mail:"), MailCaption);
  auto *homepage = link(this, "Label4", Homepage.toString(), HomepageLink);
  auto *mail = link(this, "Label5", MailAddress.toString(), MailLink);
  connect(homepage, &LinkLabel::clicked, this, [homepage] { OpenHomepage(homepage->text()); });
  connect(mail, &LinkLabel::clicked, this, [mail] { OpenMail(mail->text()); });
  describeControls(picture, homepage, mail);
  // Escape closes the window, as it does a dialog.
  auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
}

void AboutWindow::showOverOwner() {
  if (!isVisible() && parentWidget()) {
    const QRect owner = parentWidget()->window()->frameGeometry();
    move(owner.center() - rect().center());
  }
  show();
  raise();
  activateWindow();
}

}  // namespace varnock
