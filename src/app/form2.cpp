// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form2.h"

#include "app/appsetup.h"
#include "app/form1_geometry.h"
#include "app/linklabel.h"
#include "app/uistyle.h"
#include "decoding/colours.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QImageReader>
#include <QPixmap>
#include <QUrl>

namespace varnock {

namespace {

using geometry::Twips;

// Builds a small information window of fixed size, its controls laid at absolute places given in
// twips, and opens its web and mail links through the desktop. The constructor makes the picture,
// texts and links once. A click on a link passes the label's own text to OpenHomepage or OpenMail,
// so the text shown is also the address used. showOverOwner brings the window up and can be called
// again while it is open.
constexpr QSize ClientArea{geometry::toPixels(6015), geometry::toPixels(2580)};
constexpr Twips Image1{120, 120, 2145, 2385};
constexpr Twips Label1{2400, 120, 3255, 375};
constexpr Twips Label3{2400, 480, 3015, 255};
constexpr Twips Label8{2400, 840, 735, 255};
constexpr Twips Frame1{2400, 1200, 3495, 615};
// Counted from the corner of Frame1, its parent, not from the window: 120 + 3255 leaves 120 of the
// frame's 3495 twips at the right.
constexpr Twips Label2{120, 240, 3255, 255};
constexpr Twips Label6{2400, 2040, 855, 255};
constexpr Twips Label7{2400, 2280, 615, 255};
// The link labels run to the window's right margin, wider than their 1815 twips, so the
// full web address stays readable in the fonts available here.
constexpr Twips Label4{3480, 2040, 2415, 255};
// 3480 + 2415 ends at 5895, the right edge Frame1 also has, which leaves a margin of 120 in the
// 6015 wide client area.
constexpr Twips Label5{3480, 2280, 2415, 255};

const QString VersionLine =
    QStringLiteral("Version ") + QStringLiteral("0.7") + QStringLiteral("    (") +
    QStringLiteral("December 18, 2009") + QStringLiteral(")");

template <typename Widget>
Widget *place(Widget *widget, const char *name, Twips rect) {
  return geometry::place(widget, QLatin1StringView(name), rect);
}

// The parent owns the new label, so callers that need no further change can drop the result.
QLabel *label(QWidget *parent, const char *name, const QString &text, Twips rect) {
  return place(new QLabel(text, parent), name, rect);
}

LinkLabel *link(QWidget *parent, const char *name, const QString &text, Twips rect) {
  auto *label = place(new LinkLabel(text, parent), name, rect);
  QFont font = ui::sansFont(8.25);
  font.setUnderline(true);
  label->setFont(font);
  ui::setTextColour(label, ColorLink);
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

Form2::Form2(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form2"));
  setWindowIcon(ApplicationIcon());
  setWindowTitle(QStringLiteral(" Info"));
  // Closing the main window ends the program even while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(ui::sansFont(8.25));
  setFixedSize(ClientArea);
  setAutoFillBackground(true);
  ui::setBackground(this, ColorPanel);

  // The picture is stretched to its box and drawn from the SVG at exactly that size.
  auto *picture = place(new QLabel(this), "Image1", Image1);
  picture->setFrameShape(QFrame::Box);
  QImageReader reader(QStringLiteral(":/varnock/varnock.svg"));
  // The frame shape has to be set before this, since the frame takes its width out of
  // contentsRect. The size is in device pixels: at a ratio of 2, a box of 100 by 100 reads a 200
  // by 200 image, and setting the same ratio on the pixmap draws it at 100 by 100 again. If the
  // read fails, the pixmap is null and the box stays empty.
  reader.setScaledSize(picture->contentsRect().size() * devicePixelRatio());
  QPixmap pixmap = QPixmap::fromImage(reader.read());
  pixmap.setDevicePixelRatio(devicePixelRatio());
  picture->setPixmap(pixmap);

  auto *title = label(this, "Label1", QStringLiteral("Varnock"), Label1);
  title->setFont(ui::sansFont(12, true));
  label(this, "Label3", QStringLiteral("by the Varnock developers"), Label3);
  auto *sign = label(this, "Label8", QStringLiteral("VNK"), Label8);
  sign->setFont(ui::sansFont(8.25, true));
  ui::setTextColour(sign, 0x000000);

  auto *versionFrame = place(new QGroupBox(this), "Frame1", Frame1);
  auto *version = label(versionFrame, "Label2", QString(), Label2);
  version->setAlignment(Qt::AlignCenter);
  version->setText(VersionLine);

  label(this, "Label6", QStringLiteral("Homepage:"), Label6);
  label(this, "Label7", QStringLiteral("e-mail:"), Label7);
  auto *homepage = link(this, "Label4", Homepage.toString(), Label4);
  auto *mail = link(this, "Label5", MailAddress.toString(), Label5);
  // The text is read at the click, not when connecting, so a later setText would change the
  // address opened as well.
  connect(homepage, &LinkLabel::clicked, this, [homepage] { OpenHomepage(homepage->text()); });
  connect(mail, &LinkLabel::clicked, this, [mail] { OpenMail(mail->text()); });
}

void Form2::showOverOwner() {
  // A window that is already visible stays where the user moved it; a hidden one is centred again
  // on each call.
  if (!isVisible() && parentWidget()) {
    const QRect owner = parentWidget()->window()->frameGeometry();
    // A window of 400 by 200 has its centre at (199, 99), so an owner centred at (500, 400) puts
    // its corner at (301, 301).
    move(owner.center() - rect().center());
  }
  show();
  // For a window already open behind others show() changes nothing; these two calls bring it
  // forward and ask for the focus.
  raise();
  activateWindow();
}

}  // namespace varnock
