/*
 * Builds a fixed-size borderless window showing the product picture, with a clickable area over
 * its top right that opens the product page; all sizes are set in twips and converted to pixels.
 */
#include "frmSplash.h"
#include "WindowPlacement.h"

#include "ImageArea.h"
#include "ProductPicture.h"
#include "WebPages.h"

#include <QLabel>

frmSplash::frmSplash(Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_prompts(prompts) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(twipsToPixels(SplashClientWidth), twipsToPixels(SplashClientHeight));

    // A picture box: the system's window colours, the picture from its top left.
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(SplashPictureRect.toPixels());
    Picture1->setBackgroundRole(QPalette::Base);
    Picture1->setForegroundRole(QPalette::Text);
    Picture1->setAutoFillBackground(true);
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Picture1->setPixmap(QPixmap::fromImage(productPicture()));

    // Parented to the picture, so its rectangle is relative to it: 4800 plus 1215 twips ends at
    // 6015, the picture's right edge.
    Image1 = new ImageArea(Picture1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(SplashLinkRect.toPixels());
    connect(Image1, &ImageArea::Click, this, &frmSplash::Image1_Click);

    centerOnScreen(this);
}

void frmSplash::Image1_Click() {
    OpenWebPage(m_prompts, this, ProductPageAddress());
}
