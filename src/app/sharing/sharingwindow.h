// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File > Sharing…: each record queued to be shared, whether it was sent, waits, was
// refused or is held back, and why; what sharing does now; Send now and Send again.
//
//   Sharer (changed) ──► reload ──► ShareQueue::latest (the archive the keeper holds)
//                                   ──► ShareListModel ──► the table
//   the state box ──► which records show;  Send now ──► Sharer::sendSoon
//   Send refused again ──► Sharer::sendRefusedAgain

#include <QMainWindow>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace varnock {

class ArchiveKeeper;
class Sharer;
class ShareListModel;

class SharingWindow : public QMainWindow {
  Q_OBJECT

 public:
  /// The most records the table shows at once, the latest first.
  static constexpr int MostRows = 2000;

  SharingWindow(ArchiveKeeper *keeper, Sharer *sharer, QWidget *owner = nullptr);

  /// Reads the queue again.
  void reload();

 private:
  void buildControls();

  ArchiveKeeper *m_keeper;
  Sharer *m_sharer;
  QLabel *m_state = nullptr;
  QLabel *m_counts = nullptr;
  QComboBox *m_showBox = nullptr;
  QTableView *m_list = nullptr;
  ShareListModel *m_model = nullptr;
  QPushButton *m_sendNow = nullptr;
  QPushButton *m_sendAgain = nullptr;
};

}  // namespace varnock
