// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/settings_archivepage.h"

#include "app/shared/archivekeeper.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace varnock {

// Builds a form from the keeper's current settings and hands the edited values back when the page
// is applied. The form is filled once, here, so the note and the boxes don't follow later changes
// in the keeper. Choosing a file or pressing Default only rewrites the text box; nothing reaches
// the keeper before apply(). The keeper is held as a plain pointer and must outlive the page.
ArchivePage::ArchivePage(ArchiveKeeper *keeper, QWidget *parent)
    : SettingsPage(parent), m_keeper(keeper) {
  setObjectName(QStringLiteral("ArchivePage"));
  const archive::ArchiveSettings &settings = keeper->settings();

  m_storing =
      new QCheckBox(QStringLiteral("&Store every frame heard and every recording opened"), this);
  m_storing->setObjectName(QStringLiteral("StoreHeard"));
  m_storing->setChecked(settings.storing);

  auto *fileLabel = new QLabel(QStringLiteral("Archive &file:"), this);
  m_file = new QLineEdit(QDir::toNativeSeparators(settings.archivePath()), this);
  m_file->setObjectName(QStringLiteral("ArchiveFile"));
  m_file->setMinimumWidth(360);
  fileLabel->setBuddy(m_file);
  auto *choose = new QPushButton(QStringLiteral("&Choose…"), this);
  choose->setAccessibleName(QStringLiteral("Choose the archive file"));
  connect(choose, &QPushButton::clicked, this, &ArchivePage::chooseFile);
  auto *standard = new QPushButton(QStringLiteral("&Default"), this);
  standard->setAccessibleName(QStringLiteral("Use the default archive file"));
  connect(standard, &QPushButton::clicked, this,
          [this] { m_file->setText(QDir::toNativeSeparators(archive::DefaultArchivePath())); });

  // Why storing is off, where it is; else how to take the archive elsewhere.
  const QString state =
      keeper->problem()
          ? QStringLiteral("Storing is off for now: %1").arg(keeper->problem()->message())
          : QStringLiteral(
                "The archive is this one file: copy it to take every record "
                "elsewhere; varnock-decode reads it with --archive FILE.");
  auto *note = new QLabel(state, this);
  note->setObjectName(QStringLiteral("ArchiveState"));
  note->setWordWrap(true);

  auto *layout = new QGridLayout(this);
  layout->addWidget(m_storing, 0, 0, 1, 4);
  layout->addWidget(fileLabel, 1, 0);
  layout->addWidget(m_file, 1, 1);
  layout->addWidget(choose, 1, 2);
  layout->addWidget(standard, 1, 3);
  layout->addWidget(note, 2, 0, 1, 4);
  // Row 3 holds nothing and takes the spare height, which keeps the controls together at the top.
  layout->setRowStretch(3, 1);
}

// A save dialog is used because it also lets the user name a file that does not exist yet. The
// path only lands in the text box.
void ArchivePage::chooseFile() {
  // An existing archive or a new file: nothing is overwritten, an archive is opened.
  const QString chosen =
      QFileDialog::getSaveFileName(this, QStringLiteral("Archive File"), m_file->text(),
                                   QStringLiteral("Varnock archives (*.sqlite);;All files (*)"),
                                   nullptr, QFileDialog::DontConfirmOverwrite);
  // A cancelled dialog returns an empty string, and the box then keeps what it had.
  if (!chosen.isEmpty()) m_file->setText(QDir::toNativeSeparators(chosen));
}

// Starts from a default-constructed ArchiveSettings, not from the keeper's present one, so a field
// that is not set here goes back to its default.
void ArchivePage::apply() {
  archive::ArchiveSettings settings;
  settings.storing = m_storing->isChecked();
  // Kept whole, so that another working folder does not make it another file.
  const QString typed = QDir::fromNativeSeparators(m_file->text().trimmed());
  // With /home/op as the working folder, "heard.sqlite" becomes "/home/op/heard.sqlite". An empty
  // box stays an empty path, the same value that is stored below for the default file.
  const QString file = typed.isEmpty() ? QString() : QFileInfo(typed).absoluteFilePath();
  // The default stays the default, wherever the data folder moves.
  settings.path = file == archive::DefaultArchivePath() ? QString() : file;
  m_keeper->setSettings(settings);
}

}  // namespace varnock
