/*
 * Passes an address to the desktop only when it starts with one of four fixed prefixes and parses
 * as a URL in strict mode.
 */
#include "frame/opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace vb {

bool isOpenableAddress(const QString& address) {
    for (const char* prefix : {"mailto:", "tel:", "http://", "https://"})
        if (address.startsWith(QLatin1String(prefix))) return true;
    return false;
}

bool openAddress(const QString& address) {
    if (!isOpenableAddress(address)) return false;
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace vb
