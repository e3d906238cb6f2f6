#pragma once

#include <QByteArray>
#include <QImage>

namespace texgen {

// The program icon at one size: rippled water between black bars.
QImage iconImage(int size);

// A Windows .ico file: 256 as PNG, 128, 64, 48, 32 and 16 as 32-bit bitmaps.
QByteArray icoFile();

} // namespace texgen
