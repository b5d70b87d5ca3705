#include "audio/windows_names.h"

#include <gtest/gtest.h>

namespace quintora {
namespace {

TEST(WindowsNames, DevicesAreToldFromFiles) {
    const struct {
        const char* path;
        bool device;
    } cases[] = {
        {"CON", true},
        {"prn", true},
        {"Aux", true},
        {"NUL", true},
        {"COM1", true},
        {"com9.wav", true},
        {"LPT1", true},
        {"lpt5.flac", true},
        {"COM\xC2\xB9", true},  // COM¹
        {"LPT\xC2\xB3.wav", true},
        {"CONIN$", true},
        {"conout$", true},
        {"CONOUT$.txt", true},
        {"nul.wav", true},
        {"NUL.tar.gz", true},
        {"CON.", true},
        {"CON ", true},
        {"CON .wav", true},
        {"con:", true},
        {"C:\\music\\aux.wav", true},
        {"music/prn.flac", true},
        {"C:nul", true},
        {"\\\\.\\NUL", true},
        {"\\\\.\\COM3", true},
        {"\\\\.\\pipe\\song", true},
        {"//./nul", true},
        {"\\\\.\\C:", true},
        {"\\\\?\\NUL", true},
        {"\\\\?\\pipe\\song", true},
        {"\\\\?\\GLOBALROOT\\Device\\Null", true},
        {"song.wav", false},
        {"C:\\music\\song.wav", false},
        {"CON\\song.wav", false},
        {"console.wav", false},
        {"nul2.wav", false},
        {"COM10", false},
        {"COM0", false},
        {"LPT", false},
        {"aux-song.wav", false},
        {"xcon", false},
        {"\\\\.\\C:\\music\\song.wav", false},
        {"\\\\.\\C:\\music\\con.wav", true},
        {"\\\\?\\C:\\music\\song.wav", false},
        {"\\\\?\\C:\\music\\con.wav", false},  // the long form creates it under that name
        {"\\\\?\\UNC\\host\\share\\song.wav", false},
        {"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\song.wav", false},
        {"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}", true},
        {"\\\\host\\share\\song.wav", false},
        {"\\\\host\\share\\nul", true},
        {"\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.wav", false},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isWindowsDeviceName(c.path), c.device);
    }
}

TEST(WindowsNames, TheCreatedNameLosesTrailingDotsAndSpaces) {
    const struct {
        const char* path;
        const char* created;
    } cases[] = {
        {"a.flac", "a.flac"},
        {"a.flac.", "a.flac"},
        {"a.flac ", "a.flac"},
        {"a.flac . .", "a.flac"},
        {"C:\\music\\a.flac..", "C:\\music\\a.flac"},
        {"music/a.wav. ", "music/a.wav"},
        {"dir.\\a.flac", "dir.\\a.flac"},  // only the last component
        {"C:a.flac.", "C:a.flac"},
        {"\\\\?\\C:\\music\\a.flac.", "\\\\?\\C:\\music\\a.flac."},
        {"..", ".."},
        {"C:\\music\\...", "C:\\music\\..."},
        {"\xE6\xAD\x8C.flac.", "\xE6\xAD\x8C.flac"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(windowsCreatedName(c.path), c.created);
    }
}

}  // namespace
}  // namespace quintora
