// The smallest program that shows how wine ends a process whose wave output
// waits on a sound server that has stopped answering: it queues a few
// seconds of silence, waits (the caller stops the server meanwhile), then
// ends itself with TerminateProcess and status 4. Under wine 8 on Linux the
// process now and then dies of SIGSEGV instead, as wine ends the thread of
// its sound driver that waits on the server; the player therefore ends such
// a process another way (src/driver/process_end_windows.cpp).
//   quintora-terminate-while-playing SECONDS_BEFORE_THE_END
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const DWORD wait = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) * 1000 : 8000;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 11025;
    format.wBitsPerSample = 8;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 22050;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        std::fprintf(stderr, "waveOutOpen failed\n");
        return 2;
    }
    std::vector<char> silence(65536, static_cast<char>(128));
    WAVEHDR headers[4]{};
    for (WAVEHDR& header : headers) {
        header.lpData = silence.data();
        header.dwBufferLength = static_cast<DWORD>(silence.size());
        waveOutPrepareHeader(device, &header, sizeof header);
        waveOutWrite(device, &header, sizeof header);
    }
    Sleep(wait);
    std::printf("ending with status 4\n");
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 4);
    return 4;
}
