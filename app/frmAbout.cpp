#include "frmAbout.h"
#include "WindowPlacement.h"

#include "ImageArea.h"
#include "ProductPicture.h"
#include "ProgramIcon.h"
#include "WebPages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

frmAbout::frmAbout(Prompts& prompts, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_prompts(prompts), m_picture(QPixmap::fromImage(productPicture())) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About..."));
    setWindowIcon(programIcon());
    setFixedSize(twipsToPixels(AboutClientWidth), twipsToPixels(AboutClientHeight));

    lblVersion = new QLabel(QStringLiteral("v1.1"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    placeControl(lblVersion, AboutVersionRect);
    lblVersion->setAutoFillBackground(false);
    lblVersion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette version = lblVersion->palette();
    version.setColor(QPalette::WindowText, QColor(20, 20, 20));
    lblVersion->setPalette(version);

    Image1 = new ImageArea(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(AboutLinkRect.toPixels());
    connect(Image1, &ImageArea::Click, this, &frmAbout::Image1_Click);

    // Centred on the screen rather than over the owner.
    centerOnScreen(this);
}

void frmAbout::Image1_Click() {
    OpenWebPage(m_prompts, this, ProductPageAddress());
}

void frmAbout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // The window closes by its close box or the system's close command only;
    // Escape is no way out of a window that has no Cancel button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
