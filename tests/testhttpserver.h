#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace velmora {

// A minimal HTTP/1.1 server for tests, on 127.0.0.1 and a port the system picks. It answers
// GET and POST with the page set for the request's path (the query is ignored), or 404, and
// closes every connection after its answer. Runs on the thread's event loop: a test waits for
// the client with QTRY_* or QSignalSpy::wait. With Transport::kTls it speaks HTTPS with a
// self-signed certificate that no client trusts, for tests of certificate errors.
class TestHttpServer : public QObject {
    Q_OBJECT

public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    enum class Transport { kPlain, kTls };

    // Starts listening at once; isListening() tells whether that worked.
    explicit TestHttpServer(QObject* parent = nullptr, Transport transport = Transport::kPlain);
    ~TestHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" (https with kTls) followed by path (which should start with
    // "/").
    QUrl url(const QString& path) const;

    // Serves body at path with status 200, "Content-Type: text/html; charset=utf-8" unless
    // headers name another Content-Type, and the extra headers (for example Set-Cookie).
    void setPage(const QString& path, const QByteArray& body, const Headers& headers = {});

    // While held, answers for path stop halfway through their body; releasing sends the rest
    // of those that wait. Lets a test watch a page while it is still loading.
    void setHeld(const QString& path, bool held);

    // Requests received for path so far (answered or not).
    int requestCount(const QString& path) const;
    // The value of header name (case-insensitive) in the latest request for path; empty when
    // there was none.
    QByteArray lastRequestHeader(const QString& path, const QByteArray& name) const;

signals:
    void requestReceived(const QString& path);

private:
    struct Page {
        QByteArray body;
        Headers headers;
    };
    void OnConnection();
    void OnReadable(QTcpSocket* socket);
    QByteArray Response(const QString& path) const;

    QTcpServer* server_;
    bool tls_;
    QHash<QString, Page> pages_;
    QHash<QString, int> counts_;
    QHash<QString, QList<std::pair<QByteArray, QByteArray>>> last_headers_;
    // A key for each held path: the connections that wait, each with the rest of its answer.
    QHash<QString, QList<std::pair<QPointer<QTcpSocket>, QByteArray>>> held_;
};

}  // namespace velmora
