#include "audio/file_wave_device.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "audio/keyboard.h"
#include "audio/voice_mixer.h"
#include "audio/wave_output.h"
#include "support/sound_support.h"

namespace quintora {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class FileWaveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "quintora-file-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            result.push_back(entry.path().filename().string());
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    fs::path folder;
};

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The words as the device was given them: low byte (left) first.
std::vector<std::uint8_t> asBytes(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

// Checks a plain WAV file's header and returns its data chunk.
std::vector<std::uint8_t> wavData(const std::vector<std::uint8_t>& file) {
    EXPECT_GE(file.size(), 44u);
    if (file.size() < 44) {
        return {};
    }
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    EXPECT_EQ(le32(file, 4), file.size() - 8);
    EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(file, 16), 16u);
    EXPECT_EQ(le16(file, 20), 1);       // PCM
    EXPECT_EQ(le16(file, 22), 2);       // stereo
    EXPECT_EQ(le32(file, 24), 11025u);  // frames per second
    EXPECT_EQ(le32(file, 28), 22050u);  // bytes per second
    EXPECT_EQ(le16(file, 32), 2);       // block align
    EXPECT_EQ(le16(file, 34), 8);       // bits per sample
    EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
    EXPECT_EQ(le32(file, 40), file.size() - 44);
    return {file.begin() + 44, file.end()};
}

// Decodes any of the three kinds with libsndfile, back to unsigned bytes.
std::vector<std::uint8_t> decode(const fs::path& path, int& format) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (file == nullptr) {
        return {};
    }
    format = info.format;
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 11025);
    std::vector<short> samples(static_cast<std::size_t>(info.frames * 2));
    EXPECT_EQ(sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
              static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    std::vector<std::uint8_t> bytes;
    for (short s : samples) {
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    }
    return bytes;
}

// Renders `arena` into a file device; returns the words a test device gets.
std::vector<std::uint16_t> renderToFile(const ScoreArena& arena, FileWaveDevice& device) {
    const SoundTables& tables = testing::defaultTables();
    NoKeyboard keyboard;
    {
        WaveOutput output(device, keyboard);
        const Result<RenderOutcome> outcome = renderScore(arena, tables, output);
        EXPECT_TRUE(outcome.ok()) << outcome.error().detail;
        EXPECT_TRUE(!outcome.ok() || outcome.value() == RenderOutcome::Finished);
    }
    return testing::renderThroughTestDevice(arena, tables).words;
}

// The block a call of the block logic that must succeed hands out.
std::uint16_t* handed(Result<std::uint16_t*> result) {
    EXPECT_TRUE(result.ok()) << result.error().detail;
    return result ? result.value() : nullptr;
}

// The error of a call that must fail.
Error refusal(Result<std::uint16_t*> result) {
    EXPECT_FALSE(result.ok());
    return result ? Error{} : result.error();
}

// A score of 100,000 words, every slot sounding.
testing::ArenaBuilder longScore() {
    testing::ArenaBuilder builder;
    std::vector<testing::FrameSpec> frames;
    for (int i = 0; i < 50; ++i) {
        frames.push_back({250, {static_cast<std::uint8_t>(1 + i), 46, 30, 88, 12}});
    }
    builder.addPart({0, 1, 2, 3, 4}, 8, 1, frames);
    return builder;
}

TEST_F(FileWaveDeviceTest, WavDataChunkHoldsExactlyTheBytesTheDeviceWasGiven) {
    const testing::ArenaBuilder score = longScore();
    const fs::path target = folder / "song.wav";
    const std::uint64_t length = testing::modelLength(score.arena(), testing::defaultTables());
    ASSERT_EQ(length, 100000u);
    FileWaveDevice device(target, length);
    EXPECT_EQ(device.kind(), SoundFileKind::Wav);
    const std::vector<std::uint16_t> words = renderToFile(score.arena(), device);
    ASSERT_TRUE(device.finished());
    EXPECT_EQ(wavData(readBytes(target)), asBytes(words));
    EXPECT_EQ(names(), std::vector<std::string>{"song.wav"});
}

TEST_F(FileWaveDeviceTest, FlacDecodesToTheSameBytes) {
    const testing::ArenaBuilder score = longScore();
    const fs::path target = folder / "song.flac";
    FileWaveDevice device(target, 100000);
    EXPECT_EQ(device.kind(), SoundFileKind::Flac);
    const std::vector<std::uint16_t> words = renderToFile(score.arena(), device);
    ASSERT_TRUE(device.finished());
    const std::vector<std::uint8_t> file = readBytes(target);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(std::memcmp(file.data(), "fLaC", 4), 0);
    EXPECT_LT(file.size(), 2u * 100000u);  // it does compress
    int format = 0;
    EXPECT_EQ(decode(target, format), asBytes(words));
    EXPECT_EQ(format, SF_FORMAT_FLAC | SF_FORMAT_PCM_S8);
}

TEST_F(FileWaveDeviceTest, SoundLongerThanAWavCanHoldIsWrittenAsRf64) {
    // The limit is lowered so that a short score stands in for 4 GiB of sound.
    const testing::ArenaBuilder score = longScore();
    const fs::path target = folder / "song.wav";
    FileWaveDevice device(target, 100000, {}, 1000);
    EXPECT_EQ(device.kind(), SoundFileKind::Rf64);
    const std::vector<std::uint16_t> words = renderToFile(score.arena(), device);
    ASSERT_TRUE(device.finished());
    const std::vector<std::uint8_t> file = readBytes(target);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(std::memcmp(file.data(), "RF64", 4), 0);
    int format = 0;
    EXPECT_EQ(decode(target, format), asBytes(words));
    EXPECT_EQ(format, SF_FORMAT_RF64 | SF_FORMAT_PCM_U8);
    // The data bytes are stored as they are, at the end of the file.
    const std::vector<std::uint8_t> expected = asBytes(words);
    ASSERT_GT(file.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.end() - 200000));
}

TEST(SoundFileKind, ChosenByNameAndLength) {
    struct Case {
        const char* path;
        std::uint64_t bytes;
        SoundFileKind kind;
    };

    const std::vector<Case> cases{
        {"a.wav", 0, SoundFileKind::Wav},
        {"a.wav", plainWavDataLimit, SoundFileKind::Wav},
        {"a.wav", plainWavDataLimit + 2, SoundFileKind::Rf64},
        {"a", 100, SoundFileKind::Wav},
        {"a.flac", 100, SoundFileKind::Flac},
        {"dir.flac/A.FLAC", 100, SoundFileKind::Flac},
        {"a.flac", plainWavDataLimit + 2, SoundFileKind::Flac},
        {"a.flac.wav", 100, SoundFileKind::Wav},
        {"flac", 100, SoundFileKind::Wav},
        {".flac", 100, SoundFileKind::Flac},
        {"a.ogg", 100, SoundFileKind::Vorbis},
        {"a.OGG", plainWavDataLimit + 2, SoundFileKind::Vorbis},
        {"a.opus", 100, SoundFileKind::Opus},
        {"a.Mp3", 100, SoundFileKind::Mp3},
        {"a.mp3.wav", 100, SoundFileKind::Wav},
        {"dir.mp3/a", 100, SoundFileKind::Wav},
        {"dir.mp3\\a", 100, SoundFileKind::Wav},
        // Another sound or music format: a WAV under its name would mislead.
        {"a.aiff", 100, SoundFileKind::Refused},
        {"a.M4A", 100, SoundFileKind::Refused},
        {"a.mid", 100, SoundFileKind::Refused},
        {"a.wma", plainWavDataLimit + 2, SoundFileKind::Refused},
        // Any other name stays WAV, as it always was: a temporary name, ".out".
        {"tmp.Xq3v8LzKpA", 100, SoundFileKind::Wav},
        {"song.out", 100, SoundFileKind::Wav},
        {"song.", 100, SoundFileKind::Wav},
        {"/dev/null", plainWavDataLimit + 2, SoundFileKind::Rf64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " " << c.bytes);
        EXPECT_EQ(chooseSoundFileKind(c.path, c.bytes), c.kind);
    }
}

TEST_F(FileWaveDeviceTest, RefusedNameOrSoundTooLongForItsKindIsRefusedBeforeAnythingIsCreated) {
    constexpr std::uint64_t hour = 11025ull * 3600;

    struct Case {
        const char* name;
        std::uint64_t words;
        ErrorKind kind;
        std::string reason;  // after "cannot write PATH: "
    };

    const std::vector<Case> cases{
        {"song.aiff", 10, ErrorKind::Usage,
         "a .aiff file is not written here; name a .wav, .flac, .ogg, .opus or .mp3 file, or a "
         ".mid file for the notes"},
        {"song.AIFF", 10, ErrorKind::Usage,
         "a .AIFF file is not written here; name a .wav, .flac, .ogg, .opus or .mp3 file, or a "
         ".mid file for the notes"},
        {"song.mp3", 149 * hour + 1, ErrorKind::Device,
         "the sound lasts 149:00:01, longer than an MP3 file can hold (149:00:00); name a "
         ".wav, .flac, .ogg or .opus file"},
    };
    std::ofstream(folder / "song.mp3") << "old";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / c.name;
        FileWaveDevice device(target, c.words);
        NoKeyboard keyboard;
        WaveOutput output(device, keyboard);
        const Error failure = refusal(output.submitBlock(nullptr, 0));
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.detail, "cannot write " + target.string() + ": " + c.reason);
        EXPECT_EQ(names(), std::vector<std::string>{"song.mp3"});
        EXPECT_EQ(readBytes(folder / "song.mp3"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
    // The longest MP3 is written (its file is not: the sound never comes).
    FileWaveDevice longest(folder / "long.mp3", 149 * hour);
    NoKeyboard keyboard;
    WaveOutput output(longest, keyboard);
    EXPECT_NE(handed(output.submitBlock(nullptr, 0)), nullptr);
}

TEST_F(FileWaveDeviceTest, TargetAppearsOnlyWhenTheFileIsComplete) {
    const fs::path target = folder / "song.wav";
    FileWaveDevice device(target, 10);
    NoKeyboard keyboard;
    WaveOutput output(device, keyboard);
    std::uint16_t* block = handed(output.submitBlock(nullptr, 0));
    std::fill_n(block, 10, std::uint16_t{0x8080});
    block = handed(output.submitBlock(block, 10));
    // Written so far under a temporary name beside the target.
    const std::vector<std::string> during = names();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind(".song.wav.", 0), 0u) << during[0];
    handed(output.submitBlock(block, -1));
    EXPECT_TRUE(device.finished());
    EXPECT_EQ(names(), std::vector<std::string>{"song.wav"});
}

TEST_F(FileWaveDeviceTest, UnfinishedFileIsRemovedAndTheOldTargetStays) {
    const fs::path target = folder / "song.wav";
    std::ofstream(target) << "old";
    {
        FileWaveDevice device(target, 1000);
        NoKeyboard keyboard;
        WaveOutput output(device, keyboard);
        std::uint16_t* block = handed(output.submitBlock(nullptr, 0));
        handed(output.submitBlock(block, blockWords));
        // Left without its closing call, as after a failure.
    }
    EXPECT_EQ(names(), std::vector<std::string>{"song.wav"});
    EXPECT_EQ(readBytes(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(FileWaveDeviceTest, LongerThanExpectedNeverWritesAWrappedWav) {
    const fs::path target = folder / "song.wav";
    FileWaveDevice device(target, 10, {}, 100);
    NoKeyboard keyboard;
    WaveOutput output(device, keyboard);
    // The block past the limit is refused by the writer: a later call is
    // refused, or the closing call ends with the file not written.
    std::uint16_t* block = handed(output.submitBlock(nullptr, 0));
    std::optional<Error> failure;
    for (std::int32_t count : {51, 0, -1}) {
        Result<std::uint16_t*> next = output.submitBlock(block, count);
        if (!next) {
            failure = next.error();
            break;
        }
        block = next.value();
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, ErrorKind::Device);
    EXPECT_FALSE(device.finished());
    EXPECT_NE(failure->detail.find("longer than a WAV file can hold"), std::string::npos)
        << failure->detail;
    EXPECT_TRUE(names().empty());
}

TEST_F(FileWaveDeviceTest, FolderThatDoesNotExistIsRefusedAtOpen) {
    const fs::path target = folder / "missing" / "song.wav";
    FileWaveDevice device(target, 10);
    NoKeyboard keyboard;
    WaveOutput output(device, keyboard);
    const Error failure = refusal(output.submitBlock(nullptr, 0));
    EXPECT_EQ(failure.kind, ErrorKind::Device);
    EXPECT_NE(failure.detail.find("cannot create a file in " + (folder / "missing").string()),
              std::string::npos)
        << failure.detail;
    EXPECT_NE(failure.detail.find(std::strerror(ENOENT)), std::string::npos) << failure.detail;
}

TEST_F(FileWaveDeviceTest, FinishedFileHasTheUsualMode) {
    const mode_t old = ::umask(022);
    const fs::path target = folder / "song.wav";
    FileWaveDevice device(target, 0);
    NoKeyboard keyboard;
    {
        WaveOutput output(device, keyboard);
        std::uint16_t* block = handed(output.submitBlock(nullptr, 0));
        block = handed(output.submitBlock(block, 0));
        handed(output.submitBlock(block, -1));
    }
    ::umask(old);
    ASSERT_TRUE(device.finished());

    struct stat info {};

    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_TRUE(wavData(readBytes(target)).empty());
}

TEST_F(FileWaveDeviceTest, DeviceIsWrittenInPlace) {
    struct stat before {};

    ASSERT_EQ(::stat("/dev/null", &before), 0);
    const testing::ArenaBuilder score = longScore();
    // The FLAC name reaches /dev/null through a link in the test's folder.
    fs::create_symlink("/dev/null", folder / "x.flac");
    for (const fs::path& target : {fs::path("/dev/null"), folder / "x.flac"}) {
        SCOPED_TRACE(target.string());
        FileWaveDevice device(target, 100000);
        renderToFile(score.arena(), device);
        EXPECT_TRUE(device.finished());

        struct stat after {};

        ASSERT_EQ(::stat("/dev/null", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    EXPECT_EQ(names(), std::vector<std::string>{"x.flac"});
    EXPECT_TRUE(fs::is_symlink(folder / "x.flac"));
}

TEST_F(FileWaveDeviceTest, PipeIsRefusedAtOpenAndStaysAPipe) {
    const fs::path target = folder / "pipe.wav";
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    FileWaveDevice device(target, 10);
    NoKeyboard keyboard;
    WaveOutput output(device, keyboard);
    const Error failure = refusal(output.submitBlock(nullptr, 0));
    EXPECT_EQ(failure.kind, ErrorKind::Device);
    EXPECT_EQ(failure.detail.rfind("cannot write " + target.string() + ": a pipe", 0), 0u)
        << failure.detail;
    EXPECT_EQ(names(), std::vector<std::string>{"pipe.wav"});
    EXPECT_TRUE(fs::is_fifo(target));
}

TEST_F(FileWaveDeviceTest, ScoreFileIsNeverWrittenOver) {
    const fs::path score = folder / "song.qnt";
    std::ofstream(score) << "Q024";
    fs::create_hard_link(score, folder / "song.wav");
    FileWaveDevice device(folder / "song.wav", 10, score);
    NoKeyboard keyboard;
    WaveOutput output(device, keyboard);
    EXPECT_EQ(
        refusal(output.submitBlock(nullptr, 0)).detail,
        "cannot write " + (folder / "song.wav").string() + ": it is the score being exported");
    EXPECT_EQ(names(), (std::vector<std::string>{"song.qnt", "song.wav"}));
    EXPECT_EQ(readBytes(score), (std::vector<std::uint8_t>{'Q', '0', '2', '4'}));
}

// Writes a score of ten words to `target`; true when the device finished.
bool exportTen(const fs::path& target) {
    FileWaveDevice device(target, 10);
    NoKeyboard keyboard;
    {
        WaveOutput output(device, keyboard);
        std::uint16_t* block = handed(output.submitBlock(nullptr, 0));
        std::fill_n(block, 10, std::uint16_t{0x8080});
        block = handed(output.submitBlock(block, 10));
        handed(output.submitBlock(block, -1));
    }
    return device.finished();
}

TEST_F(FileWaveDeviceTest, ReplacedFileKeepsItsModeAndOwner) {
    const mode_t old = ::umask(022);

    struct Case {
        mode_t mode;
        uid_t owner;  // root only gives a file away
    };

    std::vector<Case> cases{{0600, ::geteuid()}, {0640, ::geteuid()}, {0444, ::geteuid()}};
    if (::geteuid() == 0) {
        cases.push_back({0600, 4321});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.mode << std::dec << " " << c.owner);
        const fs::path target = folder / "song.wav";
        std::ofstream(target) << "old";
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(target.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        ASSERT_TRUE(exportTen(target));

        struct stat info {};

        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(wavData(readBytes(target)).size(), 20u);
    }
    ::umask(old);
}

TEST_F(FileWaveDeviceTest, SymlinkIsWrittenThroughAndStaysALink) {
    fs::create_directory(folder / "real");
    std::ofstream(folder / "real" / "song.wav") << "old";

    struct Case {
        const char* link;
        const char* pointsTo;
        const char* file;  // the file that receives the sound
    };

    const std::vector<Case> cases{
        {"link.wav", "real/song.wav", "real/song.wav"},
        {"chain.wav", "link.wav", "real/song.wav"},  // a link to a link
        {"dangling.wav", "real/new.wav", "real/new.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        fs::create_symlink(c.pointsTo, folder / c.link);
        ASSERT_TRUE(exportTen(folder / c.link));
        EXPECT_TRUE(fs::is_symlink(folder / c.link));
        EXPECT_EQ(fs::read_symlink(folder / c.link), c.pointsTo);
        EXPECT_EQ(wavData(readBytes(folder / c.file)).size(), 20u);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"chain.wav", "dangling.wav", "link.wav", "real"}));
}

TEST_F(FileWaveDeviceTest, NamesUpToTheLongestTheFileSystemTakesWork) {
    const std::string e = "\xc3\xa9";  // two bytes, one character
    for (const std::string& name :
         {std::string(247, 'a') + ".wav" + std::string(4, 'b'), std::string(251, 'a') + ".wav",
          std::string(245, 'a') + e + e + e + ".wav", std::string(244, 'a') + e + e + e + ".wav"}) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(name.size(), 255u);
        ASSERT_TRUE(exportTen(folder / name));
        EXPECT_EQ(names(), std::vector<std::string>{name});
        EXPECT_EQ(wavData(readBytes(folder / name)).size(), 20u);
        fs::remove(folder / name);
    }
}

TEST_F(FileWaveDeviceTest, FlacWithoutSoundIsAValidEmptyStream) {
    const fs::path target = folder / "empty.flac";
    FileWaveDevice device(target, 0);
    NoKeyboard keyboard;
    {
        WaveOutput output(device, keyboard);
        std::uint16_t* block = handed(output.submitBlock(nullptr, 0));
        block = handed(output.submitBlock(block, 0));
        handed(output.submitBlock(block, -1));
    }
    ASSERT_TRUE(device.finished());
    const std::vector<std::uint8_t> file = readBytes(target);
    ASSERT_GE(file.size(), 42u);  // the marker and the stream information
    EXPECT_EQ(std::memcmp(file.data(), "fLaC", 4), 0);

    SF_INFO info{};
    SNDFILE* decoded = sf_open(target.c_str(), SFM_READ, &info);
    ASSERT_NE(decoded, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_S8);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 11025);
    // A FLAC stream has no way to say "no samples" but by having no frames:
    // its length is unknown, and reading it ends at once.
    short samples[16];
    EXPECT_EQ(sf_read_short(decoded, samples, 16), 0);
    sf_close(decoded);
}

}  // namespace
}  // namespace quintora
