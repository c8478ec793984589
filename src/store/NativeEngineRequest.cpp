#include "NativeEngineRequest.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <memory>

namespace {

// Never destroyed, so that a request in flight always finishes, even after its store is gone.
QNetworkAccessManager& network() {
    static QNetworkAccessManager* manager = [] {
        auto* shared = new QNetworkAccessManager();
        shared->setProxy(QNetworkProxy::NoProxy);
        shared->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return shared;
    }();
    return *manager;
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QString utf8OrEmpty(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

QString transportDescription(const QNetworkReply& reply) {
    // The transfer time-out aborts the reply, which Qt reports as a cancellation; nothing else
    // cancels these requests.
    if (reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError)
        return NativeEngineRequest::timeoutDescription();
    return reply.errorString();
}

} // namespace

QString NativeEngineResponse::finalURLText() const {
    return finalURL ? finalURL->toString(QUrl::FullyEncoded) : QStringLiteral("<none>");
}

QUrl NativeEngineRequest::endpoint(const QUrl& webURL, const QString& component) {
    QUrl url = webURL;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + component);
    return url;
}

QString NativeEngineRequest::timeoutDescription() {
    return QStringLiteral("The request timed out.");
}

QCoro::Task<NativeEngineResponse> NativeEngineRequest::post(QUrl endpoint, QByteArray body,
                                                            std::chrono::milliseconds timeout) {
    QNetworkRequest request(endpoint);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));

    std::unique_ptr<QNetworkReply, DeleteLater> reply(network().post(request, body));
    co_await reply.get();

    NativeEngineResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect whose target cannot be reached keeps the redirect's own status (303); without
    // the last response of the chain there is no answer to judge, only a transport failure. Any
    // other answer with a status is the engine's, even when its body was cut off.
    const bool networkFailure = reply->error() >= QNetworkReply::ConnectionRefusedError &&
                                reply->error() <= QNetworkReply::UnknownNetworkError;
    const int code = status.toInt();
    const bool unreachableRedirect = networkFailure && code >= 300 && code < 400;
    if (!status.isValid() || unreachableRedirect) {
        response.transportError = transportDescription(*reply);
        co_return response;
    }
    response.statusCode = code;
    if (reply->url().isValid())
        response.finalURL = reply->url();
    response.text = utf8OrEmpty(reply->readAll());
    co_return response;
}
