/*
 * Builds the addresses of the two pages on the site fixed at build time, and hands a page to the
 * shell through Prompts.
 */
#include "WebPages.h"

#include "Prompts.h"

#ifndef TLW_SITE_HOST
#error "TLW_SITE_HOST must name the maker's site (set by the build)"
#endif

QString SiteHost() {
    return QStringLiteral(TLW_SITE_HOST);
}

QString HowToPageAddress() {
    return QStringLiteral("https://") + SiteHost() + QStringLiteral("/how-to-tallowind.html");
}

QString ProductPageAddress() {
    return QStringLiteral("https://") + SiteHost() + QStringLiteral("/tallowind.html");
}

// The shell's result is dropped, and nothing is returned to the caller.
void OpenWebPage(Prompts& prompts, QWidget* owner, const QString& address) {
    prompts.ShellExecute(owner, QStringLiteral("open"), address, SW_SHOWNORMAL);
}
