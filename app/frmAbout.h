#pragma once

#include "Twips.h"

#include <QDialog>
#include <QPixmap>

class ImageArea;
class Prompts;
class QLabel;

inline constexpr double AboutClientWidth = 6000;
inline constexpr double AboutClientHeight = 3825;
inline constexpr TwipsRect AboutVersionRect{4995, 2760, 495, 255};
inline constexpr TwipsRect AboutLinkRect{4680, 120, 1335, 255};

// The About window: the product picture, the version, and a link to the
// product page over the address printed in the picture.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(Prompts& prompts, QWidget* owner = nullptr);

    QLabel* lblVersion = nullptr;
    ImageArea* Image1 = nullptr;

    void Image1_Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Prompts& m_prompts;
    QPixmap m_picture;
};
