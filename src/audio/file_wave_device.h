#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/wave_device.h"

struct sf_private_tag;

namespace quintora {

enum class SoundFileKind : std::uint8_t {
    Wav,   // RIFF WAVE, 8-bit unsigned: the data chunk holds the device's bytes as they are
    Rf64,  // the same for sound longer than a RIFF file can describe
    Flac,  // lossless; 8-bit signed inside, decodes back to the same bytes
};

// The data bytes a plain WAV file holds at most: its sizes are 32-bit, and a
// little room stays for the header chunks.
inline constexpr std::uint64_t plainWavDataLimit = 0xFFFFFFFFull - 4096;

// Which file `path` asks for: FLAC when it ends in ".flac" (any case), else
// WAV, or RF64 when `dataBytes` pass `wavLimit`.
SoundFileKind chooseSoundFileKind(const std::string& path, std::uint64_t dataBytes,
                                  std::uint64_t wavLimit = plainWavDataLimit);

// Writes the sound to a file instead of a speaker, as fast as the disk takes
// it. Like a sound card, it takes queued blocks on its own, in queue order, on
// a writer thread of its own, and marks each done once it is in the file; so
// the mixer fills one block while the other is being written.
//
// The file is written under a temporary name in the target's folder and
// renamed over the target by close(); until then, and after any failure, the
// target is untouched and the temporary file is removed when the device goes.
class FileWaveDevice final : public WaveDevice {
public:
    // `expectedWords`: how many words the score lasts (scoreLengthInWords),
    // known before the first block so the container is chosen up front.
    FileWaveDevice(std::string path, std::uint64_t expectedWords,
                   std::uint64_t wavLimit = plainWavDataLimit);
    ~FileWaveDevice() override;

    FileWaveDevice(const FileWaveDevice&) = delete;
    FileWaveDevice& operator=(const FileWaveDevice&) = delete;

    bool open(const WaveFormat& format) override;
    bool prepare(WaveHeader& header) override;
    // Queues the block; false once an earlier block could not be written.
    bool write(WaveHeader& header) override;
    bool unprepare(WaveHeader& header) override;
    // Writes out what is queued, finishes the file and renames it into place;
    // finished() tells whether all of that worked, lastError() why not.
    void close() override;
    // Stops the writer after the block in hand; nothing more goes to the file.
    void abandon() override;
    // Waits until the writer finishes a block (or a short while).
    void idle(Keyboard& keyboard) override;
    std::string lastError() const override;

    bool finished() const { return finished_; }

    SoundFileKind kind() const { return kind_; }

private:
    bool fail(std::string why);
    void discard();
    // The writer thread: takes queued blocks in order until told to stop.
    void writeQueued();
    // Writes one block into the file; false with `why` set when it cannot.
    bool writeBlock(const WaveHeader& header, std::string& why);
    void stopWriter(bool dropQueued);
    void startWriteBack(std::uint32_t bytes);

    std::string path_;
    std::string tempPath_;
    SoundFileKind kind_;
    std::uint64_t wavLimit_;
    int fd_ = -1;  // the temporary file
    sf_private_tag* file_ = nullptr;
    std::uint64_t bytesQueued_ = 0;
    std::vector<short> converted_;   // FLAC only: one block as 16-bit samples
    std::int64_t bytesWritten_ = 0;  // data bytes the writer has written (about: the header too)
    std::int64_t bytesFlushed_ = 0;  // of which handed to the disk
    bool finished_ = false;

    // Shared with the writer thread, under `mutex_`.
    mutable std::mutex mutex_;
    std::condition_variable work_;  // a block was queued, or stop
    std::condition_variable done_;  // a block was written
    std::deque<WaveHeader*> queue_;
    std::uint64_t blocksDone_ = 0;
    bool writing_ = false;  // the writer holds a block
    bool stop_ = false;
    bool failed_ = false;
    std::string error_;
    std::thread writer_;
};

}  // namespace quintora
