/*
 * Turns text into a window handle digit by digit, and gives 0 as soon as a character or the size
 * does not fit.
 */
#include "core/command/WindowHandle.h"

#include <limits>

namespace {

int digitValue(char c, unsigned base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value >= 0 && unsigned(value) < base ? value : -1;
}

} // namespace

HostWindow::Handle HostWindow::parseHandle(const std::string &text)
{
    const bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned base = hex ? 16 : 10;
    const std::size_t begin = hex ? 2 : 0;
    // Empty text, or "0x" without digits.
    if (begin == text.size())
        return 0;

    const Handle max = std::numeric_limits<Handle>::max();
    Handle value = 0;
    for (std::size_t i = begin; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        // Tested before multiplying, since unsigned overflow wraps silently. In decimal,
        // 1844674407370955161 can take a further 5, which gives the maximum, but not a 6.
        if (digit < 0 || value > (max - Handle(digit)) / base)
            return 0;
        value = value * base + Handle(digit);
    }
    return value;
}
