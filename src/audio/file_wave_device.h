#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "audio/streaming_wave_device.h"
#include "audio/voice_mixer.h"

namespace quintora {

enum class SoundFileKind : std::uint8_t {
    Wav,      // RIFF WAVE, 8-bit unsigned: the data chunk holds the device's bytes as they are
    Rf64,     // the same for sound longer than a RIFF file can describe
    Flac,     // lossless; 8-bit signed inside, decodes back to the same bytes
    Vorbis,   // Ogg Vorbis, lossy: variable bit rate at quality 6 of 10, 11025 Hz
    Opus,     // Ogg Opus, lossy: 74.5 kbit/s; 48000 Hz (Upsampler), 11025 Hz named as the original
    Mp3,      // MPEG-2.5 layer III, lossy: 64 kbit/s constant, 11025 Hz
    Refused,  // the name of another sound or music format, which is not written
};

// A name ending and the file it asks for (the ending in lower case; any case
// matches). The export writes these; a writer of another kind of file (the
// score as notes, ".mid") joins the table with a kind of its own.
struct SoundFileFormat {
    const char* extension;
    SoundFileKind kind;
};

inline constexpr SoundFileFormat soundFileFormats[] = {
    {".wav", SoundFileKind::Wav},   {".flac", SoundFileKind::Flac}, {".ogg", SoundFileKind::Vorbis},
    {".opus", SoundFileKind::Opus}, {".mp3", SoundFileKind::Mp3},
};

// The data bytes a plain WAV file holds at most: its sizes are 32-bit, and a
// little room stays for the header chunks.
inline constexpr std::uint64_t plainWavDataLimit = 0xFFFFFFFFull - 4096;

// Which file `path` asks for, by the ending of its last name: one of the
// table (any case); WAV for any other name, or RF64 when `dataBytes` pass
// `wavLimit`; Refused for the ending of another sound or music format (".aiff",
// ".m4a", ".mid"), which a WAV would only pretend to be.
SoundFileKind chooseSoundFileKind(const std::string& path, std::uint64_t dataBytes,
                                  std::uint64_t wavLimit = plainWavDataLimit);

// The sound a file of `kind` can describe at most, in seconds; 0: no bound.
// An MP3 file's header counts its bytes in 32 bits: at 64 kbit/s, 149 hours.
std::uint64_t soundFileSecondsLimit(SoundFileKind kind);

class FileStream;

// Writes the sound to a file instead of a speaker, as fast as the disk takes
// it: the streaming adapter's worker writes one block while the mixer fills
// the other, and marks each done once it is in the file.
//
// The file is written under a temporary name in the target's folder and
// renamed over the target when the device closes; until then, and after any
// failure, the target is untouched and the temporary file is removed.
class FileWaveDevice final : public StreamingWaveDevice {
public:
    // `expectedWords`: how many words the score lasts (the score map's totalWords),
    // known before the first block so the container is chosen up front.
    // `scorePath`: the score's file, which the open refuses to write over,
    // whatever name `path` gives it.
    // A kind that is refused, or a sound too long for its kind, fails the
    // open before anything is created.
    FileWaveDevice(std::string path, std::uint64_t expectedWords, std::string scorePath = {},
                   std::uint64_t wavLimit = plainWavDataLimit);

    // Whether the file was written whole and renamed into place; after the drain.
    bool finished() const;

    SoundFileKind kind() const { return kind_; }

private:
    explicit FileWaveDevice(std::unique_ptr<FileStream>&& stream);
    FileWaveDevice(const FileStream* stream, std::unique_ptr<FileStream>&& owner);

    SoundFileKind kind_;
    const std::atomic<bool>* finished_;
};

// Refuses, before any work, a `path` whose name alone shows that it can take
// no sound file (on Windows a device: CON, NUL, \\.\...): the error that
// the device's open would give.
Status refuseUnusableSoundFileName(const std::string& path);

// Writes the whole score into `device`, as fast as it takes it (no keyboard),
// or what `plan` asks of it (its loop aside). An error when the file was not
// written whole, with the reason.
Result<RenderOutcome> exportScore(const ScoreArena& arena, const SoundTables& tables,
                                  FileWaveDevice& device, const RenderPlan& plan = {});

}  // namespace quintora
