#pragma once

#include <QImage>
#include <QRect>

// The picture that the About and the splash window show: 400 by 255 pixels,
// 24 bits per pixel, drawn here.
inline constexpr int ProductPictureWidth = 400;
inline constexpr int ProductPictureHeight = 255;

// Where the site's address is printed: inside the link area of both windows,
// which lie over the picture's top right corner a little differently.
inline constexpr QRect ProductAddressBox{322, 9, 76, 15};

QImage productPicture();
