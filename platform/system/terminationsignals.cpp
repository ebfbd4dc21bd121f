#include "platform/system/terminationsignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>

namespace velmora {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe's write end for the handler; -1 while no object exists.
std::atomic<int> g_write_fd{-1};
std::array<struct sigaction, kSignals.size()> g_previous{};

extern "C" void OnTerminationSignal(int signal) {
    const int saved_errno = errno;
    const int fd = g_write_fd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a wake-up; losing this byte loses nothing.
        (void)!::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (g_write_fd.load() >= 0) throw std::logic_error("TerminationSignals exists already");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    read_fd_ = fds[0];
    g_write_fd.store(fds[1]);
    notifier_ = new QSocketNotifier(read_fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    const int write_fd = g_write_fd.exchange(-1);
    ::close(write_fd);
    ::close(read_fd_);
}

void TerminationSignals::CloseOnSignal(QWidget* window) {
    if (window_ != nullptr) window_->removeEventFilter(this);
    window_ = window;
    window->installEventFilter(this);
    connect(this, &TerminationSignals::received, this, &TerminationSignals::OnSignal,
            Qt::UniqueConnection);
}

void TerminationSignals::OnReadable() {
    std::array<unsigned char, 64> bytes{};
    for (;;) {
        const ssize_t n = ::read(read_fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) emit received(bytes[static_cast<size_t>(i)]);
    }
}

bool TerminationSignals::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Close || closing_) {
        return QObject::eventFilter(watched, event);
    }
    // The event goes on to the window from here (this filter lets the inner delivery pass),
    // and whoever sent it reads the window's answer from the event as usual.
    closing_ = true;
    QCoreApplication::sendEvent(watched, event);
    closing_ = false;
    return true;
}

void TerminationSignals::OnSignal() {
    // During a close (QWidget::close would report success without running it again) the
    // signal changes nothing: the close under way may still be asking the user.
    if (closing_ || closed_ || window_ == nullptr) return;
    if (!window_->close()) return;
    closed_ = true;
    // Each reject hides its dialog and so takes it off the modal stack; its exec() returns
    // once this handler is done. Bounded: a modal widget that is no dialog stays.
    for (int i = 0; i < 16; ++i) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) break;
        dialog->reject();
    }
}

void CloseOnTerminationSignals(QWidget* window) {
    (new TerminationSignals(window))->CloseOnSignal(window);
}

}  // namespace velmora
