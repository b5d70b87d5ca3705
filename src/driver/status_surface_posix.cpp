#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "driver/status_surface.h"
#include "driver/terminal.h"

namespace quintora::statusSurface {

bool present() {
    return isatty(STDERR_FILENO) == 1;
}

bool mayDraw() {
    return inForegroundOf(STDERR_FILENO);
}

int columns() {
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void draw(const std::string& text) {
    const std::string line = "\r" + text + "\033[K";  // the terminal erases the rest
    setStatusLineShown(true);
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

void erase() {
    eraseStatusLine();
    setStatusLineShown(false);
}

}  // namespace quintora::statusSurface
