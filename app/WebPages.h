#pragma once

#include <QString>

class Prompts;
class QWidget;

// The maker's site, fixed when the program is built; both pages live on it.
QString SiteHost();
QString HowToPageAddress();
QString ProductPageAddress();

// The shell's show command for a window shown normally.
inline constexpr int SW_SHOWNORMAL = 1;

// Hands the page to the shell's "open" verb and goes on at once: whatever the
// shell makes of it (no browser, a bad address) is its own business, so the
// caller neither waits nor looks at an outcome.
void OpenWebPage(Prompts& prompts, QWidget* owner, const QString& address);
