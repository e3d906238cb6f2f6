#pragma once

#include <QByteArray>
#include <QImage>

namespace texgen {

// The program icon at one size: rippled water between black bars.
QImage iconImage(int size);

// The icon at one size as a PNG file: the .ico's 256 entry, and the desktop icon.
QByteArray iconPng(int size);

// A Windows .ico file: 256 as PNG, 128, 64, 48, 32 and 16 as 32-bit bitmaps.
QByteArray icoFile();

} // namespace texgen
