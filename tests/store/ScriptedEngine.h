/*
 * Hosts a loopback HTTP server on a free port and replies to each request according to a handler
 * chosen by its method. Each accepted socket gets its own buffer, which fills across readyRead
 * signals until the header block and the declared body are complete. The bytes are then parsed
 * into a Request, and the handler's Answer decides whether raw bytes are written, the socket is
 * aborted or the socket is left open. POST requests are also copied into m_posts, so a test can
 * read them through posts() after the exchange.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <memory>

// A small HTTP server that stands in for the backup engine where the real one cannot give the
// answer a test needs: any status, a body that is not UTF-8, no answer at all, a dropped
// connection. GET requests (the redirect targets) get 200 with an empty page, except under
// "/unreachable", where the connection is dropped; POST requests go to `onPost`, which by default
// redirects like the engine does.
class ScriptedEngine {
public:
    // One parsed request; headers holds the raw header block, request line included, without the
    // blank line that ends it.
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray headers;
        QByteArray body;
    };
    struct Answer {
        enum class Kind { respond, hang, drop } kind = Kind::respond;
        // The full HTTP response written as is; used only when kind is respond.
        QByteArray raw;

        static Answer status(int code, const QByteArray& body = {}, const QByteArray& extraHeaders = {}) {
            // Builds a closing response whose Content-Length is the body's size, e.g. status(404,
            // "x") gives a Content-Length of 1. extraHeaders is pasted in raw, so each header must
            // end with CRLF.
            return {Kind::respond, "HTTP/1.1 " + QByteArray::number(code) +
                                       " Scripted\r\nContent-Length: " + QByteArray::number(body.size()) +
                                       "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body};
        }
        static Answer redirect(const QByteArray& location) {
            return status(303, {}, "Location: " + location + "\r\n");
        }
        static Answer hang() { return {Kind::hang, {}}; }
        static Answer drop() { return {Kind::drop, {}}; }
    };

    ScriptedEngine() {
        // Port 0 lets the system pick a free port; url() reads the chosen one back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    QList<Request> posts() const { return m_posts; }

    std::function<Answer(const Request&)> onPost = [](const Request&) {
        return Answer::redirect("/?message=Done.");
    };
    std::function<Answer(const Request&)> onGet = [](const Request& request) {
        return request.path.startsWith("/unreachable") ? Answer::drop()
                                                       : Answer::status(200, "<html></html>");
    };

private:
    void serve(QTcpSocket* socket) {
        // Shared by the readyRead lambda across calls, because a request may arrive over several
        // reads.
        auto buffer = std::make_shared<QByteArray>();
        // The socket deletes itself once disconnected, whichever answer ended the exchange.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Until the blank line that ends the headers arrives, nothing is parsed.
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            request.headers = buffer->left(headerEnd);
            const QList<QByteArray> words = request.headers.left(request.headers.indexOf("\r\n")).split(' ');
            request.method = words.value(0);
            request.path = words.value(1);
            qsizetype length = 0;
            // Content-Length is found case-insensitively; mid(15) skips the fifteen characters of
            // "content-length:". Without the header the body length stays 0.
            for (const QByteArray& line : request.headers.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // Waits for the whole declared body; the 4 skips the CRLFCRLF separator.
            if (buffer->size() - headerEnd - 4 < length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            Answer answer;
            if (request.method == "POST") {
                m_posts.append(request);
                answer = onPost(request);
            } else {
                answer = onGet(request);
            }
            // A hang answer writes nothing and keeps the socket open, so the client waits for its
            // own timeout.
            if (answer.kind == Answer::Kind::hang)
                return;
            if (answer.kind == Answer::Kind::drop) {
                // abort() resets at once, so the client sees a dropped connection instead of a
                // response.
                socket->abort();
                return;
            }
            socket->write(answer.raw);
            // disconnectFromHost closes only after the written bytes are flushed, matching the
            // Connection: close header.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QList<Request> m_posts;
};
