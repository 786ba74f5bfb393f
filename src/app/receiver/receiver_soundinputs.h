// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sound server's inputs, kept current as they come and go, and found again when the
// server itself goes away and comes back.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace varnock {

class PulseLoop;

struct SoundInput {
  QByteArray id;  // the server's name for it
  QString description;
  bool operator==(const SoundInput &) const = default;
};

class SoundInputWatcher : public QObject {
  Q_OBJECT

 public:
  explicit SoundInputWatcher(QObject *parent = nullptr);
  ~SoundInputWatcher() override;

  /// The inputs a receiver can be listened to on, as the server last told them: its
  /// sinks' monitors are left out, as Qt leaves them out. None while there is no server.
  const QList<SoundInput> &inputs() const { return m_inputs; }
  /// The server's own choice of input; empty if it has none.
  const QByteArray &defaultInput() const { return m_defaultInput; }
  /// Whether the list is known: the server has answered, or is known to be away. Until
  /// then an empty list says nothing.
  bool known() const { return m_known; }

 Q_SIGNALS:
  /// The list or the default changed, or became known.
  void changed();

 private:
  void connectToServer();
  void onStateChanged(int state);  // on the loop's thread
  void requestInputs();            // on the loop's thread
  void publish(QList<SoundInput> inputs, QByteArray defaultInput);

  std::unique_ptr<PulseLoop> m_pulse;
  QTimer *m_retry = nullptr;
  QList<SoundInput> m_inputs;
  QByteArray m_defaultInput;
  bool m_known = false;
  // Gathered on the loop's thread while the server answers a request.
  QList<SoundInput> m_gathering;
  QByteArray m_gatheringDefault;
};

}  // namespace varnock
