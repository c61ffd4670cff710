#pragma once

#include <QIcon>
#include <QImage>

// The program's icon: one 48 by 48 picture, 32 bits per pixel, drawn here.
QImage programIconImage();
QIcon programIcon();
