#include "compiler/notes.h"

#include "compiler/compile_error.h"
#include "compiler/compile_score.h"

namespace quintora {

namespace {

// Bits OR-ed into the code for the accidental marks m1 (and m2), or -1 when m1
// is no mark. Index: 0 "#", 1 "%", 2 "&", 3 none.
int markIndex(std::uint8_t c) {
    switch (c) {
        case '#':
            return 0;
        case '%':
            return 1;
        case '&':
            return 2;
        default:
            return 3;
    }
}

constexpr std::uint8_t accidentalBits[3][4] = {
    //  "#"   "%"   "&"   none     <- second mark
    {0x30, 0x20, 0x00, 0x20},  // "#" first
    {0x20, 0x10, 0x40, 0x10},  // "%" first
    {0x00, 0x40, 0x50, 0x40},  // "&" first
};

// A voice holds at most 255 entries between two flushes; the last place is
// for its end mark. Compile error 7 when the current voice has no room left.
void requireRoom(Compilation& c) {
    if (c.voices[c.state.currentVoice].cursor >= voiceBufferEntries - 1) {
        c.reader.compileError(CompileErrorCode::VoiceFull);
    }
}

// Appends one entry to the current voice.
void appendEntry(Compilation& c, std::uint8_t duration, NoteCode code) {
    requireRoom(c);
    VoiceBuffer& voice = c.voices[c.state.currentVoice];
    voice.entries[static_cast<std::size_t>(voice.cursor++)] = NoteEntry{duration, code};
}

NoteEntry& lastEntry(Compilation& c) {
    VoiceBuffer& voice = c.voices[c.state.currentVoice];
    return voice.entries[static_cast<std::size_t>(voice.cursor - 1)];
}

// Apostrophe (n = 1) and double quote (n = 2): a detached note. In fixed-pitch
// mode the split is reversed, a short click followed by silence; scores rely on
// that, and it follows the mode, not the note's own class.
void detachNote(Compilation& c, std::uint8_t n) {
    const std::uint8_t length = c.state.noteDuration;
    if (length <= n) {
        return;
    }
    const auto rest =
        static_cast<std::uint8_t>(c.state.noteMode == NoteMode::FixedPitch ? length - n : n);
    lastEntry(c).duration = static_cast<std::uint8_t>(length - rest);
    appendEntry(c, rest, restCode);
}

// "," (s = 1) and ";" (s = 2): the note gives up a half or a quarter of its length.
void shortenNote(Compilation& c, int s) {
    const std::uint8_t length = c.state.noteDuration;
    if (2 * s > length) {
        return;
    }
    const auto rest = static_cast<std::uint8_t>(length >> s);
    lastEntry(c).duration = static_cast<std::uint8_t>(length - rest);
    appendEntry(c, rest, restCode);
}

}  // namespace

// note := "$" | ["+" | "-"] degree [mark [mark]] ; then an optional articulation
void readNote(Compilation& c, std::uint8_t first) {
    ScoreReader& reader = c.reader;
    const int firstEntry = c.voices[c.state.currentVoice].cursor;
    NoteCode code;
    if (first == '$') {
        code = restCode;  // a rest takes no accidental marks
    } else {
        std::uint8_t ch = first;
        if (ch == '-') {
            code = 0x80;
            ch = reader.nextChar();
        } else if (ch == '+') {
            code = 0x00;
            ch = reader.nextChar();
        } else {
            code = static_cast<NoteCode>(c.state.noteMode);
        }
        if (ch == '0') {
            code |= 0x80;  // degree 0 always counts downward, so it is never read as 16
        } else if (ch >= '1' && ch <= '9') {
            code |= static_cast<NoteCode>(ch - '0');
        } else if (ch >= 'A' && ch <= 'F') {
            code |= static_cast<NoteCode>(ch - 'A' + 10);
        } else if (ch == 'G' && code == 0x00) {
            // degree 16: bit 7 clear and degree bits 0
        } else {
            reader.compileError(CompileErrorCode::BadCharacter);
        }
        // A full voice refuses the note at its degree, before the look for
        // marks, which may pass a line end and would move the position shown.
        requireRoom(c);
        const int m1 = markIndex(reader.nextChar());
        if (m1 == 3) {
            reader.unreadChar();
        } else {
            const int m2 = markIndex(reader.nextChar());
            if (m2 == 3) {
                reader.unreadChar();
            }
            code |= accidentalBits[m1][m2];
        }
    }
    appendEntry(c, c.state.noteDuration, code);

    switch (reader.nextChar()) {
        case '\'':
            detachNote(c, 1);
            break;
        case '"':
            detachNote(c, 2);
            break;
        case ',':
            shortenNote(c, 1);
            break;
        case ';':
            shortenNote(c, 2);
            break;
        default:
            reader.unreadChar();
    }
    if (c.observer != nullptr) {
        const VoiceBuffer& voice = c.voices[c.state.currentVoice];
        c.observer->noteRead(
            c.state.currentVoice,
            std::span<const NoteEntry>(voice.entries.data() + firstEntry,
                                       static_cast<std::size_t>(voice.cursor - firstEntry)),
            {c.marks.tokenStart, reader.tokenEnd(c.marks.tokenStart)});
    }
}

// suffix := [":"] {"."}
void setDuration(Compilation& c, std::uint8_t base) {
    ScoreReader& reader = c.reader;
    int part = base;
    int ticks = base;
    std::uint8_t ch = reader.nextChar();
    if (ch == ':') {
        ticks = (2 * part) / 3;
        ch = reader.nextChar();
    }
    while (ch == '.') {
        part /= 2;  // each dot adds half of the previous addition
        ticks += part;
        ch = reader.nextChar();
    }
    if (ticks > 255) {
        reader.compileError(CompileErrorCode::TooLong);
    }
    reader.unreadChar();
    c.state.noteDuration = static_cast<std::uint8_t>(ticks);
}

}  // namespace quintora
