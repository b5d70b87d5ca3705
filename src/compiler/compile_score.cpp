#include "compiler/compile_score.h"

#include "compiler/compile_error.h"
#include "compiler/frame_builder.h"
#include "compiler/part_boundaries.h"

namespace quintora {

namespace {

// Letter index (C = 0 .. B = 6) in the order that sharps and flats are added.
constexpr std::uint8_t sharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr std::uint8_t flatOrder[7] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F

// "(": one level only; a "(" always replaces the mark.
void openRepeat(Compilation& c) {
    c.state.repeatCount = -1;
    c.state.repeatStart = c.reader.readPos;
    if (c.observer != nullptr) {
        c.observer->repeatOpened(c.reader.readPos);
    }
}

// ")" d: the digit is read on every pass. Only the read position jumps back;
// the line count runs on, which error positions after a repeat show.
void closeRepeat(Compilation& c) {
    const std::uint8_t passes = c.reader.readHexDigit();
    CompilerState& state = c.state;
    if (state.repeatCount == -1) {
        state.repeatCount = passes;
    }
    if (c.observer != nullptr) {
        c.observer->tokenRead(')', {c.marks.tokenStart, c.reader.readPos}, state.currentVoice);
    }
    if (state.repeatCount != 0) {
        --state.repeatCount;
        c.reader.readPos = state.repeatStart;
        if (c.observer != nullptr) {
            c.marks.measureFrom = Compilation::TextMarks::none;  // it goes on from there
            c.observer->readJumped(state.repeatStart);
        }
    }
}

// "K" count sign: the sign is read before the count is checked.
void setKeySignature(Compilation& c) {
    CompilerState& state = c.state;
    state.keySignature.fill(0);
    const std::uint8_t count = c.reader.nextChar();
    const std::uint8_t sign = c.reader.nextChar();
    if (count > '7') {
        c.reader.compileError(CompileErrorCode::BadArgument);
    }
    // A "0", or any character below it (a space), adds no accidentals.
    const int k = count - '0';
    if (sign == '#') {
        for (int i = 0; i < k; ++i) {
            state.keySignature[sharpOrder[i]] = 1;
        }
    } else if (sign == '&') {
        for (int i = 0; i < k; ++i) {
            state.keySignature[flatOrder[i]] = -1;
        }
    } else {
        c.reader.compileError(CompileErrorCode::BadArgument);
    }
}

// "M" [label]: bar line. A label runs up to a space or line end, so a note
// written directly behind "M" is skipped as part of it.
void measureBar(Compilation& c) {
    CompilerState& state = c.state;
    c.marks.lastStart = c.marks.tokenStart;  // the bar line ends its measure
    c.marks.lastRead = c.reader.readPos;
    buildFrames(c);
    if ((state.optionFlags & 2) == 0) {
        state.measureAccidentals.fill(state.keySignature);
    }
    state.optionFlags = static_cast<std::uint8_t>(state.optionFlags & ~2u);
    const std::size_t labelFrom = c.reader.readPos;
    for (;;) {
        const std::uint8_t next = c.reader.peekChar();
        if (next == ' ' || next == '\n' || next == endMark) {
            break;
        }
        c.reader.nextChar();
    }
    if (c.observer != nullptr && c.reader.readPos > labelFrom) {
        c.observer->labelRead({labelFrom, c.reader.readPos});
    }
}

// A "P" or "R" opens the next part's text at itself.
void openPartText(Compilation& c) {
    if (c.observer != nullptr) {
        c.marks.partFrom = c.marks.tokenStart;
        c.observer->partOpened(c.marks.tokenStart);
    }
}

// "J" w form digits: "S" harmonic, "R" noise, "T" reads one digit and keeps the row.
void defineWave(Compilation& c) {
    ScoreReader& reader = c.reader;
    const std::uint8_t wave = reader.readVoiceLetter();
    const std::uint8_t form = reader.nextChar();
    if (form == 'T') {
        reader.readHexDigit();
        return;
    }
    if (form != 'R' && form != 'S') {
        reader.compileError(CompileErrorCode::BadArgument);
    }
    WaveDefinition& row = c.state.waveDefinitions[wave];
    row[0] = form == 'S' ? 1 : 0;
    for (std::size_t i = 1; i <= 9; ++i) {
        row[i] = reader.readHexDigit();
    }
}

// "N" letter: tempo unit.
void setTempoUnit(Compilation& c) {
    switch (c.reader.nextChar()) {
        case 'H':
            c.state.tempoUnit = 1;
            break;
        case 'Q':
            c.state.tempoUnit = 2;
            break;
        case 'I':
            c.state.tempoUnit = 4;
            break;
        case 'S':
            c.state.tempoUnit = 8;
            break;
        case 'T':
            c.state.tempoUnit = 16;
            break;
        default:
            c.reader.compileError(CompileErrorCode::BadArgument);
    }
}

// "P" (space | line end | id): closes the part, then names the next one.
void startPart(Compilation& c) {
    closePart(c);
    openPartText(c);
    const std::uint8_t next = c.reader.peekChar();
    if (next == ' ' || next == '\n') {
        c.state.partId = 0;  // anonymous; the character stays for the main loop
        return;
    }
    const std::uint8_t id = c.reader.readHexByte();
    c.state.partId = id;
    if (id != 0 && c.arena.findPart(id)) {
        c.reader.compileError(CompileErrorCode::BadPartId);
    }
}

// "R" id: closes the part, then opens a reference to an earlier part's frames.
void replayPart(Compilation& c) {
    closePart(c);
    openPartText(c);
    const std::uint8_t id = c.reader.readHexByte();
    const std::optional<std::uint32_t> found = id == 0 ? std::nullopt : c.arena.findPart(id);
    if (!found) {
        c.reader.compileError(CompileErrorCode::BadPartId);
    }
    c.state.partFrames = c.arena.header(*found).frames;
    if (c.observer != nullptr) {
        c.observer->referenceRead({c.marks.tokenStart, c.reader.readPos}, id, *found);
    }
}

// A token begins at the character just read: it opens the part's and the
// measure's text when they have none yet. "P" and "R" open no measure; they
// end one.
void markToken(Compilation& c, std::uint8_t ch) {
    Compilation::TextMarks& marks = c.marks;
    marks.tokenStart = c.reader.readPos - 1;
    if (marks.partFrom == Compilation::TextMarks::none) {
        marks.partFrom = marks.tokenStart;
        c.observer->partOpened(marks.tokenStart);
    }
    if (marks.measureFrom == Compilation::TextMarks::none && ch != 'P' && ch != 'R') {
        marks.measureFrom = marks.tokenStart;
        c.observer->measureOpened(marks.tokenStart);
    }
}

// "U" [+|-] d: per-voice shift in scale steps, downward without a sign.
void setVoiceTranspose(Compilation& c) {
    ScoreReader& reader = c.reader;
    const std::uint8_t sign = reader.nextChar();
    if (sign != '+' && sign != '-') {
        reader.unreadChar();
    }
    const int steps = reader.readHexDigit();
    c.state.voiceTranspose[c.state.currentVoice] =
        static_cast<std::int8_t>(sign == '+' ? steps : -steps);
}

// "V" d: voice 1..5.
void selectVoice(Compilation& c) {
    const std::uint8_t voice = c.reader.readHexDigit();
    if (voice == 0 || voice > voiceCount) {
        c.reader.compileError(CompileErrorCode::BadArgument);
    }
    c.state.currentVoice = static_cast<std::uint8_t>(voice - 1);
}

// "Z" d: voice layout row 0..9; A..F would place voices outside the five slots.
void selectLayout(Compilation& c) {
    const std::uint8_t layout = c.reader.readHexDigit();
    if (layout >= voiceLayoutTable.size()) {
        c.reader.compileError(CompileErrorCode::BadArgument);
    }
    c.state.voiceLayout = layout;
}

}  // namespace

std::unique_ptr<CompiledScore> compileScore(std::span<const std::uint8_t> scoreText) {
    auto result = std::make_unique<CompiledScore>();
    auto compilation = std::make_unique<Compilation>(scoreText, *result);
    compilation->run();
    return result;
}

void Compilation::run() {
    Compilation& c = *this;  // as every handler names it
    for (VoiceBuffer& voice : c.voices) {
        voice.cursor = 0;
        voice.entries[0].duration = 0xFF;
    }
    startPartList(c);

    for (;;) {
        const std::uint8_t ch = reader.nextChar();
        // What is no token: the end, white space and comments.
        if (ch == endMark) {
            closePart(c);  // an open repeat group is simply dropped
            result_.waveDefinitions = state.waveDefinitions;
            return;
        }
        if (ch == ' ' || ch == '\r') {
            continue;
        }
        if (ch == '/') {  // comment to the end of the line
            while (reader.peekChar() != '\n' && reader.peekChar() != endMark) {
                reader.nextChar();
            }
            continue;
        }
        if (observer != nullptr) {
            markToken(c, ch);
        }
        switch (ch) {
            case '(':
                openRepeat(c);
                break;
            case ')':
                closeRepeat(c);
                break;
            case '*':
                state.noteMode = NoteMode::Upward;
                break;
            case '@':
                state.noteMode = NoteMode::Downward;
                break;
            case '_':
                state.noteMode = NoteMode::FixedPitch;
                break;
            case '<':
                state.transposition = static_cast<std::int8_t>(-reader.readHexDigit());
                break;
            case '>':
                state.transposition = static_cast<std::int8_t>(reader.readHexDigit());
                break;
            case '=': {
                const auto tempo = static_cast<std::uint8_t>(reader.readHexByte() / 2);
                if (tempo == 0) {
                    reader.compileError(CompileErrorCode::BadArgument);
                }
                state.tempo = tempo;
                break;
            }
            case 'W':
                setDuration(c, 192);
                break;
            case 'H':
                setDuration(c, 96);
                break;
            case 'Q':
                setDuration(c, 48);
                break;
            case 'I':
                setDuration(c, 24);
                break;
            case 'S':
                setDuration(c, 12);
                break;
            case 'T':
                setDuration(c, 6);
                break;
            case 'X':
                setDuration(c, 3);
                break;
            case 'J':
                defineWave(c);
                break;
            case 'K':
                setKeySignature(c);
                break;
            case 'L':
                reader.readHexDigit();  // read and ignored
                break;
            case 'M':
                measureBar(c);
                break;
            case 'N':
                setTempoUnit(c);
                break;
            case 'O': {
                const std::uint8_t flags = reader.readHexDigit();
                state.optionFlags =
                    flags == 0 ? 0 : static_cast<std::uint8_t>(state.optionFlags | flags);
                break;
            }
            case 'P':
                startPart(c);
                break;
            case 'R':
                replayPart(c);
                break;
            case 'U':
                setVoiceTranspose(c);
                break;
            case 'V':
                selectVoice(c);
                break;
            case 'Y':
                state.voiceWave[state.currentVoice] = reader.readVoiceLetter();
                break;
            case 'Z':
                selectLayout(c);
                break;
            default:
                readNote(c, ch);  // a note, a rest, or error 2
        }
        // After a jump back the token read last lies ahead; its end is no
        // end of what comes next.
        if (observer != nullptr && reader.readPos > marks.tokenStart) {
            if (ch != ')') {  // told before its jump
                observer->tokenRead(ch, {marks.tokenStart, reader.readPos}, state.currentVoice);
            }
            marks.lastStart = marks.tokenStart;
            marks.lastRead = reader.readPos;
        }
    }
}

}  // namespace quintora
