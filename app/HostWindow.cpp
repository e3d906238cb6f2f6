/*
 * Turns decimal text into a window handle, with 0 as the answer for text that holds none.
 */
#include "app/HostWindow.h"

#include <cstring>
#include <limits>

namespace {

bool isBlank(char c)
{
    // strchr also finds the terminating null, so '\0' is ruled out first.
    return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr;
}

} // namespace

HostWindow::Handle HostWindow::parseHandle(const std::string &text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (begin < end && text[begin] == '+')
        ++begin;
    if (begin == end)
        return 0;

    const Handle max = std::numeric_limits<Handle>::max();
    Handle value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        const Handle digit = Handle(c - '0');
        // Tested before multiplying, so value cannot wrap: with a max of 255, 25 then 5 passes, 25
        // then 6 does not.
        if (value > (max - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}
