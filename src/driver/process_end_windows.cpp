#include "driver/process_end_windows.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace quintora {

namespace {

// True inside wine on a Linux host: ntdll then tells the host system's name.
bool insideWineOnLinux() {
    using HostVersion = void(__cdecl*)(const char** system, const char** release);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return false;
    }
    auto hostVersion = reinterpret_cast<HostVersion>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_host_version")));
    if (hostVersion == nullptr) {
        return false;
    }
    const char* system = nullptr;
    const char* release = nullptr;
    hostVersion(&system, &release);
    return system != nullptr && std::strcmp(system, "Linux") == 0;
}

// The status as wine hands it to Linux: its low byte, or 1 where that byte
// alone would say success.
long linuxStatus(unsigned status) {
    if (status != 0 && (status & 0xFFu) == 0) {
        return 1;
    }
    return static_cast<long>(status & 0xFFu);
}

}  // namespace

void endProcessAtOnce(unsigned status) {
    std::fflush(nullptr);
#if defined(__x86_64__)
    if (insideWineOnLinux()) {
        // exit_group (231 on x86_64): the kernel ends every thread at once,
        // and none of wine's code runs on the way.
        const long code = linuxStatus(status);
        asm volatile("syscall" : : "a"(231L), "D"(code) : "rcx", "r11", "memory");
    }
#endif
    TerminateProcess(GetCurrentProcess(), status);
    ExitProcess(status);  // not reached
}

}  // namespace quintora
