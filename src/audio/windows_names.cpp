#include "audio/windows_names.h"

#include <array>

namespace quintora {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view one, std::string_view other) {
    if (one.size() != other.size()) {
        return false;
    }
    for (std::size_t i = 0; i < one.size(); ++i) {
        if (lower(one[i]) != lower(other[i])) {
            return false;
        }
    }
    return true;
}

bool startsNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && equalNoCase(text.substr(0, start.size()), start);
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "\\." or "\\?" and a separator: the device namespace and the long form.
bool hasPrefix(std::string_view path, char mark) {
    return path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == mark &&
           isSeparator(path[3]);
}

// What follows \\.\ or \\?\ names a file, not a device: a drive with a
// folder, a share, or a volume with a folder.
bool namesAFile(std::string_view rest) {
    if (rest.size() >= 4 && isLetter(rest[0]) && rest[1] == ':' && isSeparator(rest[2])) {
        return true;
    }
    if (startsNoCase(rest, "UNC") && rest.size() > 4 && isSeparator(rest[3])) {
        return true;
    }
    const std::size_t close = rest.find('}');
    return startsNoCase(rest, "Volume{") && close != std::string_view::npos &&
           close + 2 < rest.size() && isSeparator(rest[close + 1]);
}

// The last component: after the last separator, or after a drive's colon ("C:nul").
std::size_t lastComponentStart(std::string_view path) {
    const std::size_t at = path.find_last_of("\\/");
    if (at != std::string_view::npos) {
        return at + 1;
    }
    return path.size() >= 2 && isLetter(path[0]) && path[1] == ':' ? 2 : 0;
}

bool isReservedName(std::string_view component) {
    // The device name is what comes before an extension or a colon, without
    // the spaces behind it.
    std::string_view base = component.substr(0, component.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    constexpr std::array<std::string_view, 6> names = {"CON", "PRN",    "AUX",
                                                       "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view name : names) {
        if (equalNoCase(base, name)) {
            return true;
        }
    }
    if (!startsNoCase(base, "COM") && !startsNoCase(base, "LPT")) {
        return false;
    }
    const std::string_view digit = base.substr(3);
    // ¹ ² ³ in UTF-8: Windows counts the Latin-1 superscripts as digits here.
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

bool isWindowsDeviceName(std::string_view path) {
    const bool longForm = hasPrefix(path, '?');
    if (longForm || hasPrefix(path, '.')) {
        if (!namesAFile(path.substr(4))) {
            return true;
        }
        if (longForm) {
            return false;
        }
    }
    return isReservedName(path.substr(lastComponentStart(path)));
}

std::string windowsCreatedName(std::string_view path) {
    if (hasPrefix(path, '?')) {
        return std::string(path);
    }
    const std::size_t start = lastComponentStart(path);
    std::size_t end = path.size();
    while (end > start && (path[end - 1] == '.' || path[end - 1] == ' ')) {
        --end;
    }
    return std::string(path.substr(0, end > start ? end : path.size()));
}

}  // namespace quintora
