#pragma once

// SIGTERM, SIGHUP and SIGINT (what a logout, a shutdown, a closed terminal or Ctrl+C send) as
// a normal close of the main window, so that its close handler runs and saves.
//
// The signal handler only writes the signal's number into a pipe (async-signal-safe); a
// QSocketNotifier on the other end hands it to the event loop, where it closes the window as
// the close button would. Signals that arrive before the event loop runs wait in the pipe.
//
//   TerminationSignals terminations;        // handlers installed
//   terminations.CloseOnSignal(&form);      // SIGTERM -> form.close() in the event loop
//   // ~TerminationSignals: the previous handlers are back
//
// A signal the program was started with ignored (nohup, a background job) stays ignored.

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

namespace velmora {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers for SIGTERM, SIGHUP and SIGINT. At most one object may exist at a
    // time (std::logic_error otherwise); std::system_error when the pipe cannot be made.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // On a signal, closes window as its close button would; once it has closed, rejects the
    // modal dialogs still open (an about box would otherwise keep the program running). A
    // signal that arrives while a close is under way (its save-failure box may be waiting for
    // an answer) changes nothing, so a repeated Ctrl+C never answers that box; signals after
    // the window has closed are ignored.
    void CloseOnSignal(QWidget* window);

signals:
    // One terminating signal reached the process (its number).
    void received(int signal);

protected:
    // Brackets every close of the window, however started, so that a signal arriving while
    // its close handler waits is known to come during a close.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnReadable();
    void OnSignal();

    int read_fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QPointer<QWidget> window_;
    bool closing_ = false;  // the window's close handler is running
    bool closed_ = false;
};

// Installs TerminationSignals under window (as its child) and closes window on a signal.
void CloseOnTerminationSignals(QWidget* window);

}  // namespace velmora
