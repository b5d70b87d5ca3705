// A console need not know a terminal's erase sequence: the line is drawn
// after a carriage return and padded with spaces to the console's width,
// which covers whatever it showed before.
#include "driver/console_windows.h"
#include "driver/status_surface.h"

namespace quintora::statusSurface {

bool present() {
    return standardErrorIsConsole();
}

bool mayDraw() {
    return true;
}

int columns() {
    return standardErrorColumns();
}

void draw(const std::string& text) {
    std::string line = text;
    const int width = columns();
    if (width > 1) {
        line.resize(static_cast<std::size_t>(width) - 1, ' ');
    }
    setStatusLineShownOnConsole(true, static_cast<int>(line.size()));
    writeStandardErrorConsole("\r" + line);
}

void erase() {
    eraseConsoleStatusLine();
}

}  // namespace quintora::statusSurface
