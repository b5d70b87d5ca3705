// Runs quintora-export as a person would and checks what it prints, its exit
// status and the file it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/voice_mixer.h"
#include "driver/score_text.h"
#include "support/sound_support.h"

// Starts real processes with posix_spawn, waits for them and compares their exit status, captured
// text and files with what the tests expect. The expected sound comes from mixerBytes(), which
// renders the same score inside the test process, so an exported file is held against the mixer
// and not against a stored copy. Every test works in a fresh temporary folder, where scores and
// captured text lie at the top and targets in "out", so a listing of "out" shows a leftover
// temporary file. The captured text has fixed file names, so one process must be finished before
// the next is started.
extern char** environ;

namespace quintora {
namespace {

namespace fs = std::filesystem;

// A result that still has status -1 belongs to a process that could not be started, a value no
// finished process gives.
struct ProcessResult {  // a finished process
    int status = -1;    // 128 + the signal for one ended by a signal
    int signal = 0;     // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Reads in binary so that CR LF pairs reach the comparisons unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes through readText(), so a missing file gives no bytes. The conversion from char is modulo
// 256, so a byte such as 0xFF comes out as 255 even where char is signed.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    const std::string text = readText(path);
    return {text.begin(), text.end()};
}

// Every signal whose default action ends a process, SIGPIPE (ignored: a
// closed standard output does not stop the export) and SIGKILL aside.
std::vector<int> endingSignals() {
    // The two real-time entries are the ends of their range. start() resets every signal listed
    // here and endBySignals() sends each one, so a signal added here is covered by both.
    std::vector<int> signals{SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT,  SIGUSR1, SIGUSR2,
                             SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,  SIGXFSZ, SIGPOLL,
                             SIGPWR,  SIGSTKFLT, SIGABRT, SIGSEGV,  SIGBUS,  SIGFPE,
                             SIGILL,  SIGTRAP,   SIGSYS,  SIGRTMIN, SIGRTMAX};
    return signals;
}

// googletest makes a new object of this class for each test, so no folder or captured text passes
// from one test to the next.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() replaces the six X's in place, so the string must be writable and holds the
        // real name only after the call.
        std::string pattern = ::testing::TempDir() + "quintora-export-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Kept apart from the scores, the captured text and the decoded files, so that outNames()
        // lists just what an export left beside its target.
        fs::create_directory(folder / "out");
    }

    // remove_all() removes a symbolic link itself and does not follow it, so the links to
    // /dev/null and to pipes that some tests make are harmless here.
    void TearDown() override { fs::remove_all(folder); }

    // Starts `argv` with stdin from /dev/null, stdout and stderr captured
    // (stdout into `output` when one is given), in `workingFolder` when one
    // is given, with the signals a test sends at their default action.
    pid_t start(const std::vector<std::string>& argv, const fs::path& workingFolder = {},
                int output = -1) {
        // The same two files are truncated by every start. A second process started before
        // finish() has read them would destroy the text of the first.
        const fs::path out = folder / "stdout";
        const fs::path err = folder / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // With an output descriptor the "stdout" file is not touched, so the out text that
        // finish() reads back then says nothing about this process.
        if (output >= 0) {
            posix_spawn_file_actions_adddup2(&actions, output, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // The child carries out the file actions in the order they were added. The change of
        // folder comes last, so the redirections above are opened from the test's own folder,
        // while relative names in argv are resolved in the new one.
        if (!workingFolder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        }
        // A test runner started in the background may ignore SIGINT.
        posix_spawnattr_t attributes;
        // Ignored and blocked signals both pass through exec to the child. Without these
        // attributes the outcome of the signal tests would depend on how the test runner itself
        // was started.
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        // The set is still empty here, so the child starts with no signal blocked. The attribute
        // keeps its own copy, which is why the same variable can be filled below for another
        // purpose.
        posix_spawnattr_setsigmask(&attributes, &signals);
        // SIGPIPE is put back to its default as well, so an export that survives a closed standard
        // output does so by its own doing and not because it inherited an ignored SIGPIPE.
        sigaddset(&signals, SIGPIPE);
        for (int signal : endingSignals()) {
            sigaddset(&signals, signal);
        }
        posix_spawnattr_setsigdefault(&attributes, &signals);
        // The mask and the default set have no effect unless their flags are set.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            // posix_spawn() wants pointers to non-const char but does not change the strings. The
            // pointers lead into argv, which outlives the call.
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn() does not search PATH, so the first argument has to be a path to the
        // program. It returns an error number instead of setting errno.
        const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << argv[0];
        return spawned == 0 ? pid : -1;
    }

    // Waits for a process that start() began.
    ProcessResult finish(pid_t pid) {
        ProcessResult result;
        // start() has already recorded the failure. Waiting for pid -1 would wait for any child of
        // the test process instead.
        if (pid < 0) {
            return result;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Without options waitpid() returns only for a process that has ended, so one that did not
        // exit was ended by a signal. SIGTERM, 15, gives status 143 and signal 15, while a program
        // that itself calls exit(143) gives status 143 and signal 0.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // Read after the wait, when the child has written all it will write.
        result.out = readText(folder / "stdout");
        result.err = readText(folder / "stderr");
        return result;
    }

    ProcessResult run(const std::vector<std::string>& argv, const fs::path& workingFolder = {}) {
        return finish(start(argv, workingFolder));
    }

    // Relative names among the arguments are resolved in workingFolder when one is given. File
    // paths can be passed directly because fs::path converts to std::string on this platform.
    ProcessResult exportScore(const std::vector<std::string>& arguments,
                              const fs::path& workingFolder = {}) {
        std::vector<std::string> argv{QUINTORA_EXPORT_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return run(argv, workingFolder);
    }

    // Runs the player, whose banner, exit line and diagnostics serve as the expected text for the
    // export's own.
    ProcessResult play(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{QUINTORA_PLAYER_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return run(argv);
    }

    // The score lands beside "out" and not in it, so it does not appear in outNames().
    fs::path writeScore(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a child process can read it. The tests that write "old" into a target
        // rely on the same thing.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Directory order is unspecified, so the names are sorted to compare with a fixed list. Names
    // that start with a dot are included and sort before letters, which endBySignals() uses to
    // find the temporary file at index 0.
    std::vector<std::string> outNames() const {
        std::vector<std::string> result;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "out")) {
            result.push_back(entry.path().filename().string());
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    // An hour of sound exported to `target`, ended by each signal.
    void endBySignals(const fs::path& target);

    fs::path folder;
};

// The end of standard output after status 4, which is compared as a suffix because the banner and
// perhaps an echo come before it.
constexpr std::string_view exitLine4 = "\nexit(4)\n";

// A score of five voices, parts, a reference, a noise waveform and a layout.
constexpr const char* songText =
    "/ five voices\r\n"
    "JER0000B400F V5YE Z2 =FE\r\n"
    "P01 I0246 V2 I-7-5 V3 I024 V4 I$4 V5 I0$0$M\r\n"
    "Q7 V2 Q4 V3 Q2 V4 Q0 V5 Q$M\r\n"
    "R01 R01\n";

// The reference for every comparison of sound: compiles the text, builds the tables from the
// score's own waveform definitions and renders it in this process. Calling it again with the same
// text must give the same bytes, since tests compare it with separate runs of the export.
std::vector<std::uint8_t> mixerBytes(const std::string& text) {
    const testing::CompiledText score(text);
    SoundTables tables;
    buildSoundTables(score.waveDefinitions(), tables);
    const std::vector<std::uint16_t> words =
        testing::renderThroughTestDevice(score.arena(), tables).words;
    std::vector<std::uint8_t> bytes;
    // Each word holds one frame, the left channel in the low byte and the right in the high byte.
    // The word 0x8180 becomes 0x80, 0x81, which is the order of samples in an 8-bit stereo WAV
    // file.
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

// The caller must make sure that four bytes exist from `at` on. The top byte is widened before its
// shift because 255 << 24 does not fit an int. The bytes 11 2B 00 00 (hex) give 0x2B11, which is
// 11025.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The data chunk of a RIFF WAVE file, found by walking its chunks.
std::vector<std::uint8_t> dataChunk(const std::vector<std::uint8_t>& file) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        // ADD_FAILURE() marks the test as failed and goes on, which works in a function that
        // returns a value. The ASSERT macros return void and would not compile here.
        ADD_FAILURE() << "not a RIFF WAVE file";
        return {};
    }
    // The first chunk follows the 12 bytes of RIFF, size and WAVE. The condition makes sure that a
    // chunk's 8-byte header, its name and size, is whole before it is read.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::uint32_t size = le32(file, at + 4);
        if (std::memcmp(file.data() + at, "data", 4) == 0) {
            // A data size that runs past the end of the file fails the test, and the range
            // returned is still cut to the bytes that exist.
            EXPECT_LE(at + 8 + size, file.size());
            return {file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    file.begin() + static_cast<std::ptrdiff_t>(
                                       std::min<std::size_t>(at + 8 + size, file.size()))};
        }
        // Chunks are padded to an even length and the pad byte is not counted in their size. A
        // chunk of 17 bytes moves the position on by 8 + 17 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk";
    return {};
}

// A WAV file of 16-bit samples as a decoder writes it: its format and samples.
struct DecodedWav {
    // Channels and rate stay 0 when no format chunk is found before the data, so a test that
    // expects 2 and 11025 fails.
    int channels = 0;
    int rate = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

// Walks the chunks once for the format and then lets dataChunk() walk them again for the samples.
// A file that is too short or not RIFF is reported by that second walk.
DecodedWav decodedWav(const std::vector<std::uint8_t>& file) {
    DecodedWav wav;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::uint32_t size = le32(file, at + 4);
        // Offsets count from the chunk's start: 8 bytes of header, the format tag at 8, channels
        // at 10, rate at 12 and bits per sample at 22. The last field ends at 24, hence the bound.
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && at + 24 <= file.size()) {
            wav.channels = file[at + 10] | file[at + 11] << 8;
            wav.rate = static_cast<int>(le32(file, at + 12));
            EXPECT_EQ(file[at + 22] | file[at + 23] << 8, 16) << "bits per sample";
        }
        if (std::memcmp(file.data() + at, "data", 4) == 0) {
            break;
        }
        at += 8 + size + (size & 1);
    }
    const std::vector<std::uint8_t> data = dataChunk(file);
    // Two bytes make a sample, low byte first, so 00 80 (hex) becomes -32768. An odd byte at the
    // end is left out.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(data[i] | data[i + 1] << 8));
    }
    return wav;
}

// The correlation of one channel of the export's bytes and of a decoded sound.
double correlation(const std::vector<std::uint8_t>& bytes, const std::vector<std::int16_t>& decoded,
                   int channel) {
    double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
    // Both inputs are interleaved stereo with one element for each sample, so half the length is
    // the number of frames. When the lengths differ, the part they share is compared.
    const std::size_t frames = std::min(bytes.size(), decoded.size()) / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        // Unsigned 8-bit sound rests at 128. The decoded samples are 16-bit and far larger in
        // scale, but a correlation does not change with scale or offset, so neither side has to be
        // converted to the other's range.
        const double x = bytes[2 * i + static_cast<std::size_t>(channel)] - 128.0;
        const double y = decoded[2 * i + static_cast<std::size_t>(channel)];
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumYY += y * y;
        sumXY += x * y;
    }
    const auto n = static_cast<double>(frames);
    // Pearson's coefficient, computed from the sums: 1 for the same wave at any volume, near 0 for
    // unrelated sound. No shift between the two is searched for, so a delay left in by a codec
    // lowers the result. Without frames it is NaN, which fails the caller's EXPECT_GT.
    return (sumXY - sumX * sumY / n) /
           std::sqrt((sumXX - sumX * sumX / n) * (sumYY - sumY * sumY / n));
}

// A lossy format, the independent decoder that reads it back and the least
// correlation of each channel with the export's own bytes. On the right
// channel the song has a voice of noise, which Opus codes by its energy in
// each band rather than by its wave.
struct LossyFormat {
    // Starts with the dot and is appended to a base name, so it also chooses the format that the
    // export writes.
    const char* extension;
    // The first element is the decoder's full path, which the test checks with access() before
    // running it.
    std::vector<std::string> decode;  // the decoder's arguments; IN and OUT stand for the files
    double bound[2];                  // left, right

    // The decoder's command line reading `in` and writing `out`.
    std::vector<std::string> decodeCommand(const fs::path& in, const fs::path& out) const {
        // Works on a copy, because the table of formats is shared by the tests. Only an argument
        // that is exactly IN or OUT is replaced, so the places can come in either order, as the
        // decoders differ in that.
        std::vector<std::string> command = decode;
        for (std::string& argument : command) {
            argument = argument == "IN" ? in.string() : argument == "OUT" ? out.string() : argument;
        }
        return command;
    }
};

// Built at the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<LossyFormat>& lossyFormats() {
    static const std::vector<LossyFormat> formats{
        {".ogg", {"/usr/bin/oggdec", "-Q", "-o", "OUT", "IN"}, {0.99, 0.99}},
        // Opus is coded at 48 kHz; the decoder gives the original rate back.
        {".opus", {"/usr/bin/opusdec", "--quiet", "IN", "OUT"}, {0.9, 0.65}},
        {".mp3", {"/usr/bin/mpg123", "-q", "-w", "OUT", "IN"}, {0.99, 0.98}},
    };
    return formats;
}

TEST_F(ExportTest, WrongArgumentCountEndsWithStatusOne) {
    const ProcessResult player = play({});  // the banner and the exit line for 1
    EXPECT_EQ(player.status, 1);
    // Two arguments is the count the export takes, so none, one and three are tried. Each must
    // print just what the player prints when it refuses.
    const std::vector<std::vector<std::string>> cases{{}, {"a.qnt"}, {"a.qnt", "b.wav", "c"}};
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(::testing::Message() << arguments.size() << " arguments");
        const ProcessResult r = exportScore(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, player.out);
        EXPECT_EQ(r.out.substr(0, 19), "Quintora 1.0b 11K\r\n");
    }
}

TEST_F(ExportTest, WavDataChunkHoldsTheMixerWords) {
    const fs::path score = writeScore("song.qnt", songText);
    const fs::path target = folder / "out" / "song.wav";
    const ProcessResult r = exportScore({score, target});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The player's banner (as it prints it before refusing no arguments),
    // then the echo of the score; no exit line follows a success.
    const ProcessResult usage = play({});
    // The player run without arguments prints its banner and then this line, so cutting the line
    // off its output leaves the banner alone.
    const std::string exitLine1 = "\nexit(1)\n";
    ASSERT_GE(usage.out.size(), exitLine1.size());
    const std::string banner = usage.out.substr(0, usage.out.size() - exitLine1.size());
    // The length comes from strlen(), so the terminating zero of the literal is not taken as part
    // of the score.
    const std::vector<std::uint8_t> echo = scoreHeadEcho(makeScoreText(
        std::span(reinterpret_cast<const std::uint8_t*>(songText), std::strlen(songText))));
    EXPECT_EQ(r.out, banner + std::string(echo.begin(), echo.end()));
    EXPECT_NE(r.out.find("JER0000B400F V5YE Z2 =FE\r\n"), std::string::npos);

    const std::vector<std::uint8_t> expected = mixerBytes(songText);
    // Makes sure that the song has more than 32768 frames, about three seconds at 11025 Hz, so
    // that the comparison below covers a sound of some length.
    ASSERT_GT(expected.size(), 2u * 32768u);
    EXPECT_EQ(dataChunk(readBytes(target)), expected);
    EXPECT_EQ(outNames(), std::vector<std::string>{"song.wav"});
}

TEST_F(ExportTest, FlacDecodesToTheSameBytes) {
    const fs::path score = writeScore("song.qnt", songText);
    const fs::path target = folder / "out" / "song.flac";
    const ProcessResult r = exportScore({score, target});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> expected = mixerBytes(songText);

    // Decoded with libsndfile...
    SF_INFO info{};
    SNDFILE* file = sf_open(target.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // FLAC keeps 8-bit samples as signed values, while the export's own bytes are unsigned, so the
    // decoded samples are shifted by 128 below.
    EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_S8);
    // sf_read_short() counts single samples and not frames, so the buffer and the request are
    // frames times channels.
    std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    std::vector<std::uint8_t> decoded;
    for (short s : samples) {
        // libsndfile puts an 8-bit sample in the upper half of a short. The byte 144 is stored as
        // 16, read as 4096, shifted back to 16 and raised by 128 to 144.
        decoded.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    }
    EXPECT_EQ(decoded, expected);

    // ...and with the reference decoder, which writes an 8-bit WAV back.
    if (::access("/usr/bin/flac", X_OK) == 0) {
        const fs::path wav = folder / "decoded.wav";
        const ProcessResult flac = run({"/usr/bin/flac", "-d", "-s", "-f", "-o", wav, target});
        ASSERT_EQ(flac.status, 0) << flac.err;
        EXPECT_EQ(dataChunk(readBytes(wav)), expected);
    }
}

TEST_F(ExportTest, LossyFormatsDecodeToTheSoundsLengthAndFollowIt) {
    const fs::path score = writeScore("song.qnt", songText);
    const std::vector<std::uint8_t> expected = mixerBytes(songText);
    for (const LossyFormat& format : lossyFormats()) {
        SCOPED_TRACE(format.extension);
        const fs::path target = folder / "out" / (std::string("song") + format.extension);
        const ProcessResult r = exportScore({score, target});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(outNames(), std::vector<std::string>{target.filename().string()});
        // Far smaller than the 8-bit sound itself.
        EXPECT_LT(fs::file_size(target), expected.size() / 2);

        ASSERT_EQ(::access(format.decode[0].c_str(), X_OK), 0)
            << format.decode[0] << " is in tools/packages/unit.txt";
        const fs::path wav = folder / "decoded.wav";
        const ProcessResult decoder = run(format.decodeCommand(target, wav));
        ASSERT_EQ(decoder.status, 0) << decoder.err;
        const DecodedWav decoded = decodedWav(readBytes(wav));
        EXPECT_EQ(decoded.channels, 2);
        EXPECT_EQ(decoded.rate, 11025);
        // The export has one byte per sample, so equal counts mean the same number of frames.
        // Padding that a codec adds at either end must therefore be trimmed when the file is
        // decoded.
        EXPECT_EQ(decoded.samples.size(), expected.size());
        for (int channel = 0; channel < 2; ++channel) {
            const double c = correlation(expected, decoded.samples, channel);
            EXPECT_GT(c, format.bound[channel]) << "channel " << channel;
            // Printed on success too, so the log shows how far each format lies above its bound.
            std::printf("%s channel %d: correlation %.4f, %ju bytes\n", format.extension, channel,
                        c, static_cast<std::uintmax_t>(fs::file_size(target)));
        }
        // The next format's check of outNames() expects its own file and nothing else.
        fs::remove(target);
        fs::remove(wav);
    }
}

TEST_F(ExportTest, NameOfAnotherSoundFormatIsStatusOneNamingTheFormats) {
    const fs::path score = writeScore("song.qnt", songText);
    // One of the three names already exists, so the loop shows both that an old file is kept and
    // that no new one is made for the others.
    std::ofstream(folder / "out" / "song.aiff") << "old";
    for (const char* name : {"song.aiff", "song.m4a", "song.WMA"}) {
        SCOPED_TRACE(name);
        const fs::path target = folder / "out" / name;
        const ProcessResult r = exportScore({score, target});
        EXPECT_EQ(r.status, 1);
        // The extension is quoted as it was typed. "song.WMA" must be refused too, and the message
        // then says ".WMA".
        const std::string extension = fs::path(name).extension().string();
        EXPECT_EQ(r.err, "quintora-export: cannot write " + target.string() + ": a " + extension +
                             " file is not written here; name a .wav, .flac, .ogg, .opus or "
                             ".mp3 file, or a .mid file for the notes\n");
        // The exit line has 9 characters. Taking the smaller of 9 and the length keeps substr()
        // from throwing when the output is shorter, so the test then fails with a readable
        // comparison.
        EXPECT_EQ(r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 9)),
                  "\nexit(1)\n");
        EXPECT_EQ(outNames(), std::vector<std::string>{"song.aiff"});
        EXPECT_EQ(readText(folder / "out" / "song.aiff"), "old");
    }
    // A name of no sound format stays a WAV file, as it always was.
    const ProcessResult r = exportScore({score, folder / "out" / "song.out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dataChunk(readBytes(folder / "out" / "song.out")), mixerBytes(songText));
}

TEST_F(ExportTest, ScoreTooLongForAnMp3IsRefusedBeforeAnythingIsWritten) {
    // A part of five minutes played 1,800 times: 150 hours, compiled in moments
    // and never mixed.
    std::string text = "P01\n=A0 Q\n";
    // The measures belong to P01, which the R01 lines below repeat: 1,800 times 300 seconds is
    // 540,000 seconds, or 150 hours, one more than the limit of 149 named in the message.
    for (int measure = 0; measure < 129; ++measure) {
        text += "Q 0 1 2 3 V2 W -7 M\n";
    }
    for (int i = 0; i < 1800; ++i) {
        text += "R01\n";
    }
    const fs::path score = writeScore("long.qnt", text);
    const fs::path target = folder / "out" / "long.mp3";
    std::ofstream(target) << "old";
    const ProcessResult r = exportScore({score, target});
    EXPECT_EQ(r.status, 4);
    // rfind() with position 0 can match only at the start, so this is a test for a prefix. The
    // minutes and seconds after "150:" are left open.
    EXPECT_EQ(r.err.rfind(
                  "quintora-export: cannot write " + target.string() + ": the sound lasts 150:", 0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find(", longer than an MP3 file can hold (149:00:00); name a .wav, .flac, "
                         ".ogg or .opus file\n"),
              std::string::npos)
        << r.err;
    // One line break means that the refusal is the whole of the error text, with no warning or
    // second message around it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(outNames(), std::vector<std::string>{"long.mp3"});
    EXPECT_EQ(readText(target), "old");
}

TEST_F(ExportTest, EmptyScoreGivesLossyFilesOfNoSound) {
    // Ogg Vorbis and MP3 decode to no samples. An Opus file of its headers
    // alone (libsndfile writes no audio page without sound) is not one that
    // the decoder opens; it is written all the same.
    const fs::path score = writeScore("empty.qnt", "");
    for (const LossyFormat& format : lossyFormats()) {
        SCOPED_TRACE(format.extension);
        const fs::path target = folder / "out" / (std::string("empty") + format.extension);
        const ProcessResult r = exportScore({score, target});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_GT(fs::file_size(target), 0u);
        if (std::string(format.extension) == ".opus") {
            continue;
        }
        const fs::path wav = folder / "decoded.wav";
        const ProcessResult decoder = run(format.decodeCommand(target, wav));
        ASSERT_EQ(decoder.status, 0) << decoder.err;
        // decodedWav() also fails the test if the decoder's output is not a WAV file, so an empty
        // list here means a real file without samples.
        EXPECT_TRUE(decodedWav(readBytes(wav)).samples.empty());
    }
}

TEST_F(ExportTest, EmptyScoreGivesAnEmptyWav) {
    const fs::path score = writeScore("empty.qnt", "");
    const fs::path target = folder / "out" / "empty.wav";
    const ProcessResult r = exportScore({score, target});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> file = readBytes(target);
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header make 44, so nothing
    // else is in the file.
    EXPECT_EQ(file.size(), 44u);
    EXPECT_TRUE(dataChunk(file).empty());
}

TEST_F(ExportTest, EmptyScoreGivesAFlacStreamWithNoSamples) {
    const fs::path score = writeScore("empty.qnt", "");
    const fs::path target = folder / "out" / "empty.flac";
    const ProcessResult r = exportScore({score, target});
    ASSERT_EQ(r.status, 0) << r.err;

    SF_INFO info{};
    SNDFILE* file = sf_open(target.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_S8);
    short samples[16];
    // Asks for more than there is, and the return value 0 says that the stream ends at once.
    EXPECT_EQ(sf_read_short(file, samples, 16), 0);
    sf_close(file);

    // The reference decoder tests it (it only warns that the length, 0, is
    // the value FLAC uses for "unknown") and decodes it to an empty WAV.
    ASSERT_EQ(::access("/usr/bin/flac", X_OK), 0) << "flac is in tools/packages/unit.txt";
    const ProcessResult test = run({"/usr/bin/flac", "-t", "-s", target});
    EXPECT_EQ(test.status, 0) << test.err;
    const fs::path wav = folder / "decoded.wav";
    const ProcessResult decode = run({"/usr/bin/flac", "-d", "-s", "-f", "-o", wav, target});
    ASSERT_EQ(decode.status, 0) << decode.err;
    EXPECT_EQ(readBytes(wav).size(), 44u);
    EXPECT_TRUE(dataChunk(readBytes(wav)).empty());
}

TEST_F(ExportTest, CompileErrorIsReportedAsByThePlayerAndWritesNothing) {
    const fs::path score = writeScore("bad.qnt", "Q024\nV9 0\n");
    const fs::path target = folder / "out" / "bad.wav";
    const ProcessResult r = exportScore({score, target});
    const ProcessResult player = play({score});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, player.out);
    // The same diagnostic, each under its own name.
    EXPECT_EQ("quintora-export" + player.err.substr(std::string("quintora").size()), r.err);
    EXPECT_NE(r.out.find("\nerror 3 near line:2 col:2\n\n\nexit(3)\n"), std::string::npos);
    EXPECT_TRUE(outNames().empty());
}

TEST_F(ExportTest, MissingScoreIsStatusOne) {
    // The target's folder exists and can be written, so the missing score is the one reason for
    // the status.
    const ProcessResult r = exportScore({folder / "nothing.qnt", folder / "out" / "x.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(outNames().empty());
}

TEST_F(ExportTest, FolderThatCannotTakeTheFileIsStatusFourWithAReason) {
    const fs::path score = writeScore("song.qnt", songText);
    const ProcessResult r = exportScore({score, folder / "missing" / "song.wav"});
    EXPECT_EQ(r.status, 4);
    // Checked first because the subtraction below would wrap around if the output were shorter
    // than the exit line.
    ASSERT_GE(r.out.size(), exitLine4.size());
    EXPECT_EQ(r.out.substr(r.out.size() - exitLine4.size()), exitLine4);
    EXPECT_EQ(r.err.rfind("quintora-export: cannot create a file in ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(ExportTest, FolderAsTargetIsRefusedBeforeAnythingIsWritten) {
    const fs::path score = writeScore("song.qnt", songText);
    const ProcessResult r = exportScore({score, folder / "out"});
    EXPECT_EQ(r.status, 4);
    // The expected reason comes from strerror() in this process, so the test does not depend on
    // the wording of the C library's messages.
    EXPECT_EQ(r.err, "quintora-export: cannot write " + (folder / "out").string() + ": " +
                         std::strerror(EISDIR) + "\n");
    EXPECT_TRUE(outNames().empty());
}

TEST_F(ExportTest, FailedWriteLeavesNoHalfFileAndKeepsTheOldOne) {
    // A file size limit makes the write fail part way through: 16 KiB for
    // the song as WAV and FLAC; an hour of sound and 64 KiB for the lossy
    // files, so that the first block's pages pass (libsndfile 1.2.0 leaks the
    // Vorbis encoder when not one frame of it was written, which the
    // sanitizer build would report).
    const fs::path song = writeScore("song.qnt", songText);
    const fs::path hour = QUINTORA_ONE_HOUR_SCORE;

    struct Case {
        const char* name;
        fs::path score;
        int kib;
    };

    const std::vector<Case> cases{
        {"song.wav", song, 16},  {"song.flac", song, 16}, {"song.ogg", hour, 64},
        {"song.opus", hour, 64}, {"song.mp3", hour, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / "out" / c.name;
        std::ofstream(target) << "old";
        // The shell ignores SIGXFSZ, and an ignored signal stays ignored through exec, so a write
        // over the limit fails with EFBIG instead of ending the export. The trap must be set in
        // the shell because start() puts the signal back to its default. The three arguments after
        // the script become $0, $1 and $2, and quoting them keeps paths with spaces whole.
        const ProcessResult r =
            run({"/bin/sh", "-c",
                 "trap '' XFSZ; ulimit -f " + std::to_string(c.kib) + "; exec \"$0\" \"$1\" \"$2\"",
                 QUINTORA_EXPORT_PATH, c.score, target});
        EXPECT_EQ(r.status, 4);
        // The hour's score warns before it is written (its voices go on with
        // the length before them): those lines come first.
        const std::string failure =
            "quintora-export: cannot write " + target.string() + ": " + std::strerror(EFBIG) + "\n";
        // The place where the failure message must begin if the text ends with it. Taking the
        // smaller length keeps the unsigned subtraction from wrapping when the text is shorter
        // than the message.
        const std::size_t at = r.err.size() - std::min(r.err.size(), failure.size());
        EXPECT_EQ(r.err.substr(at), failure);
        const std::string warnings = r.err.substr(0, at);
        // Holds in both directions: the song must give no warnings and the hour's score must give
        // some.
        EXPECT_EQ(warnings.empty(), c.score == song) << r.err;
        if (c.score == hour) {
            EXPECT_NE(warnings.find(": warning: W3 "), std::string::npos) << r.err;
        }
        EXPECT_EQ(outNames(), std::vector<std::string>{c.name});
        EXPECT_EQ(readText(target), "old");
        fs::remove(target);
    }
}

TEST_F(ExportTest, WriteThatFailsInTheLastBytesLeavesTheOldFile) {
    // The encoders write their last bytes when the file is closed: a limit
    // within the file's last KiB makes one of those writes fail.
    const fs::path score = writeScore("song.qnt", songText);
    for (const char* extension : {".wav", ".flac", ".ogg", ".opus", ".mp3"}) {
        SCOPED_TRACE(extension);
        // The complete export goes beside "out", so it is not counted among the names checked
        // below. It supplies the size from which the limit is worked out.
        const fs::path whole = folder / (std::string("whole") + extension);
        ASSERT_EQ(exportScore({score, whole}).status, 0);
        const std::uintmax_t size = fs::file_size(whole);
        const fs::path target = folder / "out" / (std::string("song") + extension);
        std::ofstream(target) << "old";
        const ProcessResult r =
            run({"/bin/sh", "-c",
                 "trap '' XFSZ; ulimit -f " + std::to_string((size - 1) / 1024) +
                     "; exec \"$0\" \"$1\" \"$2\"",
                 QUINTORA_EXPORT_PATH, score, target});
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, "quintora-export: cannot write " + target.string() + ": " +
                             std::strerror(EFBIG) + "\n");
        EXPECT_EQ(outNames(), std::vector<std::string>{target.filename().string()});
        EXPECT_EQ(readText(target), "old");
        fs::remove(target);
    }
}

TEST_F(ExportTest, ExistingTargetIsReplacedWhole) {
    const fs::path score = writeScore("song.qnt", songText);
    const fs::path target = folder / "out" / "song.wav";
    std::ofstream(target) << std::string(1 << 20, 'x');
    const ProcessResult r = exportScore({score, target});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dataChunk(readBytes(target)), mixerBytes(songText));
}

TEST_F(ExportTest, ExistingTargetOfEveryFormatIsReplacedWholeWithItsMode) {
    const fs::path score = writeScore("song.qnt", songText);

    struct Case {
        const char* name;
        const char* magic;  // how the new file starts
    };

    const std::vector<Case> cases{
        {"song.flac", "fLaC"}, {"song.ogg", "OggS"}, {"song.opus", "OggS"}, {"song.mp3", "\xff"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / "out" / c.name;
        std::ofstream(target) << std::string(1 << 20, 'x');
        // Set with chmod() because the mode of a newly created file depends on the umask. 0640
        // also differs from the usual 0644, so a replacement made with default permissions would
        // show.
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        const ProcessResult r = exportScore({score, target});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string written = readText(target);
        // The old file is exactly 1 MiB. A shorter sound written over it without truncation would
        // leave it at that size.
        EXPECT_LT(written.size(), std::size_t{1} << 20);
        EXPECT_EQ(written.rfind(c.magic, 0), 0u);

        struct stat info {};

        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // The mask drops the file type and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(outNames(), std::vector<std::string>{c.name});
        fs::remove(target);
    }
}

// What a name is on disk: its file (device and inode), type and device number.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t type = 0;
    // Set only for device files. It tells /dev/null from another device even if a node of the same
    // name were put in its place.
    dev_t deviceNumber = 0;

    // Compares all four fields, so a file replaced by another of the same name and type still
    // differs by its inode.
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const fs::path& path) {
    struct stat info {};

    // lstat() describes a symbolic link itself and not what it leads to, so a link replaced by a
    // plain file is noticed. On failure the test is marked and the zeroed structure is used.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {info.st_dev, info.st_ino, static_cast<mode_t>(info.st_mode & S_IFMT), info.st_rdev};
}

TEST_F(ExportTest, ReplacedFileKeepsItsModeAndALinkStaysALink) {
    const fs::path score = writeScore("song.qnt", songText);
    const fs::path target = folder / "out" / "song.wav";
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    // A relative link is resolved from the folder that holds it, so this one leads to out/song.wav
    // whatever folder the export runs in.
    fs::create_symlink("song.wav", folder / "out" / "link.wav");
    for (const char* name : {"song.wav", "link.wav"}) {
        SCOPED_TRACE(name);
        const ProcessResult r = exportScore({score, folder / "out" / name});
        ASSERT_EQ(r.status, 0) << r.err;

        struct stat info {};

        // Looks at the real file in both rounds. When the export is given the link, the new sound
        // and the old mode must be found at the file behind it.
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(dataChunk(readBytes(target)), mixerBytes(songText));
        EXPECT_TRUE(fs::is_symlink(folder / "out" / "link.wav"));
        EXPECT_EQ(outNames(), (std::vector<std::string>{"link.wav", "song.wav"}));
    }
}

TEST_F(ExportTest, NameOfUpTo255BytesIsWrittenAndALongerOneRefusedAtOnce) {
    const fs::path score = writeScore("song.qnt", songText);
    // 251 letters and 4 for the extension make 255 bytes, the longest name that common Linux file
    // systems take. A temporary file named by adding to the whole target name would be too long,
    // so this also tests how that name is made.
    const std::string longest = std::string(251, 'n') + ".wav";
    ProcessResult r = exportScore({score, folder / "out" / longest});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dataChunk(readBytes(folder / "out" / longest)), mixerBytes(songText));
    EXPECT_EQ(outNames(), std::vector<std::string>{longest});

    // One more letter makes 256 bytes.
    const fs::path tooLong = folder / "out" / ("n" + longest);
    r = exportScore({score, tooLong});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "quintora-export: cannot write " + tooLong.string() + ": " +
                         std::strerror(ENAMETOOLONG) + "\n");
    EXPECT_EQ(outNames(), std::vector<std::string>{longest});
}

TEST_F(ExportTest, FileThatIsNotRegularIsWrittenInPlaceOrRefusedButNeverReplaced) {
    const fs::path score = writeScore("song.qnt", songText);
    const fs::path fifo = folder / "out" / "pipe.wav";
    // Nothing ever reads from this pipe. Opening it for writing in the usual way would block for
    // good, and finish() has no time limit, so the export has to refuse it without such an open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    struct Case {
        fs::path target;
        int status;
        std::string reason;  // after "quintora-export: cannot write TARGET: "
    };

    const std::string pipeReason =
        "a pipe cannot take a sound file, whose header is completed last; name a file";
    const std::vector<Case> cases{
        {"/dev/null", 0, ""},
        {"/dev/full", 4, std::strerror(ENOSPC)},
        {fifo, 4, pipeReason},
        {folder / "out" / "pipe.flac", 4, pipeReason},  // the same pipe through a link, as FLAC
    };
    ASSERT_EQ(::symlink(fifo.c_str(), (folder / "out" / "pipe.flac").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        // exists() follows links, so the link to the pipe counts as present.
        if (!fs::exists(c.target)) {
            continue;  // a system without /dev/full
        }
        const FileIdentity before = identityOf(c.target);
        const ProcessResult r = exportScore({score, c.target});
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            const std::string start = "quintora-export: cannot write " + c.target.string() + ": ";
            // Only the start is compared, so more text may follow the reason on the same line.
            EXPECT_EQ(r.err.rfind(start + c.reason, 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        // The node must be the same one afterwards, both when it was written to and when it was
        // refused. A rename over it would change the inode.
        EXPECT_EQ(identityOf(c.target), before);
    }
    EXPECT_EQ(outNames(), (std::vector<std::string>{"pipe.flac", "pipe.wav"}));
}

TEST_F(ExportTest, StemsBesideADeviceAreRefusedBeforeTheScoreIsRead) {
    // The score has a fault: had it been compiled, it would say so.
    const fs::path score = writeScore("song.qnt", "Q0\n x");
    // The name looks like an ordinary WAV file and only its target is a device, so checking the
    // name alone would not be enough.
    const fs::path link = folder / "out" / "null.wav";
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    for (const fs::path& device : {fs::path("/dev/null"), link}) {
        SCOPED_TRACE(device.string());
        const ProcessResult r = exportScore({"--stems", score, device});
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, "quintora-export: cannot write --stems beside " + device.string() +
                             ": it is a device, not a file to name each voice's file after; name "
                             "a file (song.wav gives song-v1.wav to song-v5.wav)\n");
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), exitLine4.size())), exitLine4);
        // The first and last voice stand for all five. The names tried are those beside the
        // device, such as /dev/null-v1, and those beside the link, such as null-v1.wav.
        for (const char* stem : {"-v1", "-v5"}) {
            EXPECT_FALSE(fs::exists(device.string() + stem));
            EXPECT_FALSE(fs::exists(folder / "out" / (std::string("null") + stem + ".wav")));
        }
    }
    EXPECT_EQ(outNames(), std::vector<std::string>{"null.wav"});
}

TEST_F(ExportTest, ScoreItselfAsTargetIsRefusedUnderAnyName) {
    const fs::path out = folder / "out";
    // This score lies in "out" itself, so that links and relative names can lead to it from the
    // folder the export runs in.
    std::ofstream(out / "score.qnt", std::ios::binary) << songText;
    // A hard link has a path of its own and is not a symbolic link, so neither comparing names nor
    // resolving links shows that it is the score. The file's identity on disk does.
    fs::create_hard_link(out / "score.qnt", out / "hard.wav");
    fs::create_symlink("score.qnt", out / "link.wav");
    fs::create_symlink("score.qnt", out / "link.qnt");
    const std::vector<std::string> before = outNames();

    struct Case {
        std::string score;
        std::string target;
    };

    const std::vector<Case> cases{
        {"score.qnt", "score.qnt"},
        {"score.qnt", "./score.qnt"},
        {"score.qnt", (out / "score.qnt").string()},
        {"./score.qnt", "score.qnt"},
        {"score.qnt", "hard.wav"},
        {"score.qnt", "link.wav"},
        {"link.qnt", "score.qnt"},
        {"link.qnt", "hard.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score + " " + c.target);
        // Runs in "out", so the bare names in the cases are found there. The message must repeat
        // the target as it was given and not as an absolute path.
        const ProcessResult r = exportScore({c.score, c.target}, out);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, "quintora-export: cannot write " + c.target +
                             ": it is the score being exported\n");
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), exitLine4.size())), exitLine4);
        EXPECT_EQ(outNames(), before);
        EXPECT_EQ(readText(out / "score.qnt"), songText);
        EXPECT_TRUE(fs::is_symlink(out / "link.wav"));
    }
}

TEST_F(ExportTest, EndedBySignalLeavesTheFolderAsItWas) {
    for (const char* name : {"long.flac", "long.wav", "long.ogg", "long.opus", "long.mp3"}) {
        endBySignals(folder / "out" / name);
    }
}

// Uses one old target for all the signals in turn: each round must remove its temporary file and
// leave the old text, or the next round's count of names would be wrong.
void ExportTest::endBySignals(const fs::path& target) {
    std::ofstream(target) << "old";
    const std::string temporary = "." + target.filename().string() + ".";
    // The signals that dump core by default would leave a core file each.
    const rlimit noCore{0, 0};
    // The limit is set in the test process and passes to its children. It lasts for the rest of
    // the run, since an ordinary process cannot raise a hard limit again.
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    for (int signal : endingSignals()) {
        SCOPED_TRACE(target.filename().string() + " " + strsignal(signal));
        // An hour of sound: at least a fraction of a second of work, ended
        // as soon as the temporary file is there.
        const pid_t pid = start({QUINTORA_EXPORT_PATH, QUINTORA_ONE_HOUR_SCORE, target});
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The old target is one name, so a second one is the temporary file and shows that writing
        // has begun. The deadline ends the wait if none appears.
        while (outNames().size() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(outNames().size(), 2u) << "no temporary file appeared";
        // The temporary name is the target's with a dot before and after it, and the leading dot
        // sorts it to the front of the list.
        EXPECT_EQ(outNames()[0].rfind(temporary, 0), 0u) << outNames()[0];
        ASSERT_EQ(::kill(pid, signal), 0);
        const ProcessResult r = finish(pid);
        // The process must really end by the signal, so that its parent can see that. Cleaning up
        // and then exiting with 128 plus the number would give the same status but leave signal at
        // 0.
        EXPECT_EQ(r.signal, signal) << "status " << r.status << " " << r.err;
        EXPECT_EQ(outNames(), std::vector<std::string>{target.filename().string()});
        EXPECT_EQ(readText(target), "old");
    }
    fs::remove(target);
}

TEST_F(ExportTest, ClosedStandardOutputDoesNotStopTheFile) {
    // The reader is gone before the first byte: every console write fails.
    const fs::path score = writeScore("song.qnt", songText);
    const fs::path target = folder / "out" / "song.wav";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const pid_t pid = start({QUINTORA_EXPORT_PATH, score, target}, {}, ends[1]);
    ::close(ends[1]);
    const ProcessResult r = finish(pid);
    // start() set SIGPIPE to its default action, which would have ended the export at its first
    // write to the console, so 0 shows that the export itself guards against it.
    EXPECT_EQ(r.signal, 0) << strsignal(r.signal);
    EXPECT_EQ(dataChunk(readBytes(target)), mixerBytes(songText));
    EXPECT_EQ(outNames(), std::vector<std::string>{"song.wav"});
}

}  // namespace
}  // namespace quintora
