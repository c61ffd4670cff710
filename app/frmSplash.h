#pragma once

#include "Twips.h"

#include <QWidget>

class ImageArea;
class Prompts;
class QLabel;

inline constexpr double SplashClientWidth = 6030;
inline constexpr double SplashClientHeight = 3885;
inline constexpr TwipsRect SplashPictureRect{0, 0, 6015, 3855};
inline constexpr TwipsRect SplashLinkRect{4800, 0, 1215, 495};

// A borderless window with the product picture and the link to the product
// page. No command shows it.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(Prompts& prompts, QWidget* parent = nullptr);

    QLabel* Picture1 = nullptr;
    ImageArea* Image1 = nullptr;

    void Image1_Click();

private:
    Prompts& m_prompts;
};
