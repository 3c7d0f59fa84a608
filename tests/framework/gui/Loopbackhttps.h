/*
 * Serves HTTPS with a test certificate on a free loopback port, and Endpoints points the update
 * code at it. Each accepted connection keeps its own buffer. Once a full request head has arrived,
 * the request line is recorded in Requests and handed to the handler, or answered 404 when no
 * handler is set. Answer then writes the reply. The handler is read only when a request arrives,
 * so SetHandler takes effect for any request that comes after it.
 */
#pragma once
// An HTTPS server on loopback for the update tests: answers each request from a handler,
// can stay silent or stop part-way through a body, and counts what it was asked.
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <functional>
#include <memory>
#include <utility>

#include "Testcertificates.h"
#include "framework/gui/Webservices.h"

namespace TestSupport {

// The defaults give a 200 reply with an empty body sent in full; a stallAfter of -1 means no
// stall.
struct LoopbackResponse {
    // Every part defaulted, so that a test names only the parts it needs.
    LoopbackResponse(int status_ = 200, QByteArray body_ = {}, QByteArray location_ = {}, bool silent_ = false,
                     qint64 stallAfter_ = -1)
        : status(status_), body(std::move(body_)), location(std::move(location_)), silent(silent_),
          stallAfter(stallAfter_)
    {
    }
    int status;
    QByteArray body;
    QByteArray location;  // for redirects
    bool silent;          // never answers
    qint64 stallAfter;    // sends this many body bytes, then nothing more
};

class LoopbackHttpsServer {
public:
    using Handler = std::function<LoopbackResponse(const QByteArray& method, const QByteArray& path)>;

    // With trustedCertificate false, the server presents the rogue certificate and key, while
    // Endpoints still hands out the same test authority.
    explicit LoopbackHttpsServer(bool trustedCertificate = true)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        const char* certificate =
            trustedCertificate ? TestCertificates::ServerCertificate : TestCertificates::RogueCertificate;
        const char* key = trustedCertificate ? TestCertificates::ServerKey : TestCertificates::RogueKey;
        tls.setLocalCertificate(QSslCertificate(QByteArray(certificate)));
        // The key text is read as an elliptic-curve key, so a key of another algorithm would not
        // load.
        tls.setPrivateKey(QSslKey(QByteArray(key), QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients bring no certificate
        server_.setSslConfiguration(tls);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] { Accept(); });
        // Port 0 lets the system pick a free port, which Address reads back; if listening fails,
        // IsListening reports false.
        server_.listen(QHostAddress::LocalHost, 0);
    }

    bool IsListening() const { return server_.isListening(); }
    QString Address() const { return QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort()); }
    // Endpoints that trust the test authority, the site and server both this server.
    Gui::UpdateEndpoints Endpoints(int timeoutMs = 3000) const
    {
        Gui::UpdateEndpoints endpoints;
        endpoints.siteAddress = Address().toStdString();
        // Requests sent to the server address reach the handler with the path "/ping".
        endpoints.serverAddress = Address().toStdString() + "/ping";
        endpoints.timeoutMs = timeoutMs;
        endpoints.extraCaCertificates = {QSslCertificate(QByteArray(TestCertificates::CaCertificate))};
        return endpoints;
    }

    void SetHandler(Handler handler) { handler_ = std::move(handler); }
    const QList<QByteArray>& Requests() const { return requests_; }  // "METHOD path"
    int StalledConnections() const { return stalled_; }

private:
    void Accept()
    {
        // Takes every waiting connection in turn, so none stays queued after the signal.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // The buffer is shared with the read handler, so it lives as long as the connection
            // and keeps a partial head between readyRead calls.
            auto buffer = std::make_shared<QByteArray>();
            // Each socket frees itself once either side closes the connection.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // Only the request line is parsed: "GET /ping HTTP/1.1" gives method "GET" and
                // path "/ping". The other headers and any request body are dropped along with the
                // buffer.
                const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
                buffer->clear();
                // A request line with fewer than two fields is neither recorded nor answered.
                if (first.size() < 2)
                    return;
                requests_.append(first[0] + ' ' + first[1]);
                const LoopbackResponse response = handler_ ? handler_(first[0], first[1]) : LoopbackResponse{404};
                Answer(socket, first[0], response);
            });
        }
    }

    void Answer(QTcpSocket* socket, const QByteArray& method, const LoopbackResponse& response)
    {
        // A silent reply writes nothing and leaves the connection open, so the client sees no
        // answer until it gives up.
        if (response.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        // Content-Length is always the whole body's length, even for HEAD and stalled replies.
        // With a 1000-byte body and stallAfter 100, the client is told 1000 but gets 100, and
        // keeps waiting.
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (!response.location.isEmpty())
            head += "Location: " + response.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (method == "HEAD") {
            socket->disconnectFromHost();
            return;
        }
        // A stalled reply leaves the connection open and adds one to StalledConnections.
        if (response.stallAfter >= 0) {
            socket->write(response.body.left(response.stallAfter));
            ++stalled_;
            return;
        }
        socket->write(response.body);
        // disconnectFromHost waits for the queued bytes to be written before it closes.
        socket->disconnectFromHost();
    }

    QSslServer server_;
    Handler handler_;
    QList<QByteArray> requests_;
    int stalled_ = 0;
};

}  // namespace TestSupport
