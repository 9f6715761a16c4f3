/*
 * Blocks the preview profile's requests that fail the static rule, logging both the requested URL
 * and the first-party page it was made for.
 */
#include "screens/KRPreviewRequestInterceptor.h"

#include "foundation/KRLog.h"
#include "preview/PreviewURL.h"

#include <QWebEngineUrlRequestInfo>

namespace kr {

namespace {

bool isPreviewScheme(const QString& scheme) {
    return scheme.compare(QLatin1String(PreviewURL::scheme.data(), PreviewURL::scheme.size()),
                          Qt::CaseInsensitive) == 0;
}

} // namespace

bool KRPreviewRequestInterceptor::allowsRequest(const QUrl& url, const QUrl& page) {
    const QString scheme = url.scheme().toLower();
    // A preview URL goes only while there is no top page yet or the top page is itself a preview
    // page; for an https page it is refused.
    if (isPreviewScheme(scheme)) return page.isEmpty() || isPreviewScheme(page.scheme());
    // file and every unlisted scheme fall through to false.
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
           scheme == QLatin1String("about");
}

void KRPreviewRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (allowsRequest(info.requestUrl(), info.firstPartyUrl())) return;
    KRLog("the preview refused %s, asked for by %s", info.requestUrl().toDisplayString().toUtf8().constData(),
          info.firstPartyUrl().toDisplayString().toUtf8().constData());
    info.block(true);
}

} // namespace kr
