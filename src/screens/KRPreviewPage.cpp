/*
 * Decides the web engine's navigations for the preview. acceptNavigationRequest asks the
 * remote-mode callback at each request and passes the answer to the static rule. Whatever the rule
 * rejects is logged and refused.
 */
#include "screens/KRPreviewPage.h"

#include "foundation/KRLog.h"
#include "preview/PreviewURL.h"

namespace kr {

KRPreviewPage::KRPreviewPage(QWebEngineProfile* profile, std::function<bool()> remoteMode, QObject* parent)
    : QWebEnginePage(profile, parent), remoteMode_(std::move(remoteMode)) {}

bool KRPreviewPage::allowsNavigation(const QUrl& url, NavigationType type, bool isMainFrame,
                                     bool remoteMode) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(PreviewURL::scheme.data(), PreviewURL::scheme.size()) ||
        scheme == QLatin1String("about") || scheme == QLatin1String("data") ||
        scheme == QLatin1String("blob"))
        return true;
    // Any other scheme, file included, is refused in every frame.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    // Subframes, and any frame in remote mode, reach http and https without further checks.
    if (!isMainFrame || remoteMode) return true;
    switch (type) {
    case NavigationTypeTyped:
    case NavigationTypeLinkClicked:
    case NavigationTypeFormSubmitted:
    case NavigationTypeBackForward:
    case NavigationTypeReload:
        return true;
    // Other types, such as a redirect or NavigationTypeOther, are stopped for the top frame in
    // local mode.
    default:
        return false;
    }
}

bool KRPreviewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (allowsNavigation(url, type, isMainFrame, remoteMode_ && remoteMode_())) return true;
    KRLog("the preview does not go to %s", url.toDisplayString().toUtf8().constData());
    return false;
}

} // namespace kr
