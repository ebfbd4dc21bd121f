#include "testhttpserver.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmora {

namespace {

const char* const kBufferProperty = "velmoraRequestBuffer";

// A throwaway self-signed certificate for 127.0.0.1 and its key, made for these tests only.
// Once it has expired it still serves: clients reject it either way.
constexpr char kTlsKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQghO103ChIe4hsMxCy
a3CEHV4BPO9E0Kwdk6wPvk0fhUehRANCAAQl7cj892VbJQDoV8KCfFh1OEZb7miX
cKI9BxpXRwe+ii+6K6wZDidvi80TmesITFEAkmohR1sLz7AVpghjcbAM
-----END PRIVATE KEY-----
)";
constexpr char kTlsCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBlTCCATqgAwIBAgIUVikqxYiEpBJKGT2CkXy11WQUcDowCgYIKoZIzj0EAwIw
FzEVMBMGA1UEAwwMdmVsbW9yYSB0ZXN0MB4XDTI2MTIyMjAxNTM0NloXDTM2MTIx
OTAxNTM0NlowFzEVMBMGA1UEAwwMdmVsbW9yYSB0ZXN0MFkwEwYHKoZIzj0CAQYI
KoZIzj0DAQcDQgAEJe3I/PdlWyUA6FfCgnxYdThGW+5ol3CiPQcaV0cHvoovuius
GQ4nb4vNE5nrCExRAJJqIUdbC8+wFaYIY3GwDKNkMGIwHQYDVR0OBBYEFDL1eWBo
clUAh2+jLPlgwYsLy6DfMB8GA1UdIwQYMBaAFDL1eWBoclUAh2+jLPlgwYsLy6Df
MA8GA1UdEwEB/wQFMAMBAf8wDwYDVR0RBAgwBocEfwAAATAKBggqhkjOPQQDAgNJ
ADBGAiEA59bhamh/3XVaUq1xIl2vapREze4fSWzWPih2c45VELACIQCSSzQeCejf
cZ0j93xevlFk0eNBKavv+/GgC+yB83dyGA==
-----END CERTIFICATE-----
)";

QTcpServer* MakeServer(TestHttpServer::Transport transport, QObject* parent) {
    if (transport == TestHttpServer::Transport::kPlain) return new QTcpServer(parent);
    auto* server = new QSslServer(parent);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(QByteArray(kTlsCertificate), QSsl::Pem));
    config.setPrivateKey(QSslKey(QByteArray(kTlsKey), QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    return server;
}

}  // namespace

TestHttpServer::TestHttpServer(QObject* parent, Transport transport)
    : QObject(parent), server_(MakeServer(transport, this)), tls_(transport == Transport::kTls) {
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::OnConnection);
    server_->listen(QHostAddress::LocalHost, 0);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::isListening() const { return server_->isListening(); }

quint16 TestHttpServer::port() const { return server_->serverPort(); }

QUrl TestHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port())
                    .arg(path));
}

void TestHttpServer::setPage(const QString& path, const QByteArray& body, const Headers& headers) {
    pages_.insert(path, Page{body, headers});
}

int TestHttpServer::requestCount(const QString& path) const { return counts_.value(path, 0); }

QByteArray TestHttpServer::lastRequestHeader(const QString& path, const QByteArray& name) const {
    const auto it = last_headers_.constFind(path);
    if (it == last_headers_.constEnd()) return {};
    for (const auto& [key, value] : *it) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

void TestHttpServer::OnConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TestHttpServer::OnReadable(QTcpSocket* socket) {
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    socket->setProperty(kBufferProperty, QByteArray());
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray target = requestLine.value(1);
    if (const qsizetype q = target.indexOf('?'); q >= 0) target.truncate(q);
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(target));

    QList<std::pair<QByteArray, QByteArray>> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    counts_[path] += 1;
    last_headers_.insert(path, headers);
    const QByteArray response = Response(path);
    if (const auto held = held_.find(path); held != held_.end()) {
        // Headers and the first half of the body now, the rest on release.
        const qsizetype bodyStart = response.indexOf("\r\n\r\n") + 4;
        const qsizetype split = bodyStart + (response.size() - bodyStart) / 2;
        socket->write(response.left(split));
        held->append({socket, response.mid(split)});
        emit requestReceived(path);
        return;
    }
    socket->write(response);
    socket->disconnectFromHost();
    emit requestReceived(path);
}

void TestHttpServer::setHeld(const QString& path, bool held) {
    if (held) {
        if (!held_.contains(path)) held_.insert(path, {});
        return;
    }
    for (const auto& [socket, rest] : held_.take(path)) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) continue;
        socket->write(rest);
        socket->disconnectFromHost();
    }
}

QByteArray TestHttpServer::Response(const QString& path) const {
    QByteArray response;
    const auto it = pages_.constFind(path);
    if (it == pages_.constEnd()) {
        const QByteArray body = "not found";
        response = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    } else {
        bool typed = false;
        QByteArray extra;
        for (const auto& [key, value] : it->headers) {
            if (key.compare("Content-Type", Qt::CaseInsensitive) == 0) typed = true;
            extra += key + ": " + value + "\r\n";
        }
        response = "HTTP/1.1 200 OK\r\n";
        if (!typed) response += "Content-Type: text/html; charset=utf-8\r\n";
        response += extra + "Content-Length: " + QByteArray::number(it->body.size()) +
                    "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + it->body;
    }
    return response;
}

}  // namespace velmora
