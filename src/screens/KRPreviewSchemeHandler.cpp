/*
 * Registers the preview scheme before the application starts, and answers each request for it from
 * the documents folder given at construction. requestStarted hands the encoded URL to the preview
 * protocol layer. It replies with the body and MIME type that layer returns, or fails the job as
 * not found.
 */
#include "screens/KRPreviewSchemeHandler.h"

#include "foundation/KRLog.h"
#include "preview/PreviewURL.h"
#include "preview/PreviewURLProtocol.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cstdlib>
#include <unistd.h>

namespace kr {

KRPreviewSchemeHandler::KRPreviewSchemeHandler(std::filesystem::path documents, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), documents_(std::move(documents)) {}

void KRPreviewSchemeHandler::registerScheme() {
    QWebEngineUrlScheme scheme(QByteArray(PreviewURL::scheme.data(), PreviewURL::scheme.size()));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local: only pages of local schemes reach it; LocalAccessAllowed lets its own pages load their style
    // sheets and images through it.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    // The variable is set only when it is unset, so a value already in the environment stays.
    if (::geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) {
        KRLog("running as root: the web preview runs without Chromium's sandbox");
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
}

void KRPreviewSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    // The fragment is dropped; it only addresses a place within the page.
    const QByteArray url = job->requestUrl().toEncoded(QUrl::RemoveFragment);
    PreviewResponse response =
        PreviewURLProtocol::responseForRequest(std::string_view(url.constData(), url.size()), documents_);
    if (!response.found()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Parented to the job, so the buffer lasts while the engine reads it and is deleted with the
    // job.
    auto* body = new QBuffer(job);
    body->setData(QByteArray::fromStdString(response.body));
    job->reply(QByteArray::fromStdString(response.mimeType), body);
}

} // namespace kr
