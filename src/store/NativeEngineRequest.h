#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// What came back for one engine action: either an HTTP answer (after redirects) or a transport
// failure without any status.
struct NativeEngineResponse {
    // The description of the failure when no HTTP answer arrived.
    std::optional<QString> transportError;
    std::optional<int> statusCode;
    // The URL of the last response of the redirect chain.
    std::optional<QUrl> finalURL;
    // The body as UTF-8; empty when it is not valid UTF-8.
    QString text;

    bool isTransportFailure() const { return transportError.has_value(); }
    bool hasRefusedStatus() const { return statusCode && (*statusCode < 200 || *statusCode > 399); }
    // The status for log lines: -1 without an HTTP answer.
    int loggedStatus() const { return statusCode.value_or(-1); }
    QString finalURLText() const;
};

// The form-encoded POST shared by the store's engine actions. Requests go through one
// process-wide network manager that never uses a proxy and follows redirects.
class NativeEngineRequest {
public:
    // `webURL` with `component` appended as one path component.
    static QUrl endpoint(const QUrl& webURL, const QString& component);
    // `timeout` is an idle time-out: the longest wait without receiving data.
    static QCoro::Task<NativeEngineResponse> post(QUrl endpoint, QByteArray body,
                                                  std::chrono::milliseconds timeout);
    // The description given to a request that ran into its time-out.
    static QString timeoutDescription();
};
