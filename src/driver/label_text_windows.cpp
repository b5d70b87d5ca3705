#include <windows.h>

#include "audio/windows_text.h"
#include "driver/display_text.h"
#include "driver/label_text.h"

namespace quintora {

// The command line comes as UTF-8 from the wide one; a score saved in the
// ANSI code page is read in it, so that what was typed can match it.
std::string labelText(std::string_view bytes) {
    if (bytes.empty() || isWellFormedUtf8(bytes)) {
        return std::string(bytes);
    }
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::string(bytes);
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
    return utf8Text(wide);
}

}  // namespace quintora
