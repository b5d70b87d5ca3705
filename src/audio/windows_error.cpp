#include "audio/windows_error.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include "audio/windows_text.h"

namespace quintora {

namespace {

const char* plainText(unsigned long error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "the disk is full";
        case ERROR_NO_DATA:
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED:
            // Windows says "The pipe is being closed"; the C library, "Invalid argument".
            return "the pipe was closed by the program reading it";
        case ERROR_PATH_NOT_FOUND:
            return "the folder does not exist";
        case ERROR_ACCESS_DENIED:
            return "access is denied";
        case ERROR_WRITE_PROTECT:
            return "the disk is write-protected";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "another program has the file open";
        case ERROR_NOT_READY:
            return "the drive is not ready";
        case ERROR_INVALID_NAME:
            return "Windows does not allow that name";
        case ERROR_FILENAME_EXCED_RANGE:
            return "the name is too long";
        default:
            return nullptr;
    }
}

}  // namespace

std::string plainWindowsErrorText(unsigned long error) {
    const char* plain = plainText(error);
    return plain != nullptr ? plain : std::string();
}

std::string windowsErrorText(unsigned long error) {
    if (const char* plain = plainText(error); plain != nullptr) {
        return plain;
    }
    // Wide, so that the words come in UTF-8 as every message does, in any
    // language of Windows.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length > 0 ? utf8Text(std::wstring_view(text, length)) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

std::string waveOutputErrorText(unsigned result) {
    switch (result) {
        case MMSYSERR_BADDEVICEID:
        case MMSYSERR_NODRIVER:
            return "no sound output device is available: connect or turn one on, or choose it in "
                   "Windows' sound settings";
        case MMSYSERR_ALLOCATED:
            return "the sound output device is in use by another program";
        case WAVERR_BADFORMAT:
            return "the sound output device cannot play 8-bit stereo sound at 11025 Hz";
        default:
            return {};
    }
}

}  // namespace quintora
