#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quintora {

// The score map: what one compilation of a score text means to a listener
// and to an editor, in one plain record: the song's length, its parts, its
// measures, bar labels and part references, and every note as it sounds,
// each with the word it starts at and the text that wrote it. It is built
// during the one compilation (ScoreMapBuilder, an observer of the compiler),
// never by compiling again, and it outlives the text. What it holds is
// bounded by what the arena can hold, whatever the length of the text: at
// most five notes start in a frame, every measure and label has a frame of
// its own, every part a header (a few MB at most, about 40 bytes a note).
//
// Units:
// - a word is one output sample (11025 to a second); word 0 is the first
//   sound of the song. Words are counted as the mixer plays them: a frame of
//   d ticks in a part lasts frameWords (tables/sound_tables.h), which is d
//   times the words of one tick of that part (`MapPart::wordsPerTick`).
// - a tick is 1/192 of a whole note; ticks count from the start of the
//   frame list that a note or measure was compiled into.
// - text positions are in the converted text (CR LF already one LF, the text
//   ending where a Ctrl-Z stood), the one the compiler read, in 32 bits: a
//   place beyond 4 GiB of text shows as 0xFFFFFFFF.
//
// What one note event is: one note token as written, from the frame where it
// starts sounding to the frame where it stops, however many frames the frame
// builder cut it into for the other voices. Its length is the note's own
// (after an articulation split it, the sounding part only). Rests are no
// events. Two equal notes written one after another are two events, but
// they sound as one (that is how a note is held past 255 ticks): the mixer
// keeps each slot's phase from frame to frame, so a note of the same pitch
// in the same output slot, from the same wavetable, with no frame between,
// goes on with the sound that was there. Such an event `continues` the one
// before it in its slot; a view of the sound shows the two as one note, a
// view of the text as two. Every pitch has its own increment, so the same
// pitch is the same sound. A note the frame builder gives a new pitch while it
// is held (an accidental stored meanwhile by another voice, when voices
// share their accidentals) is two events from that frame on, with the same
// text. A note sounds once per hearing of its frames: a repeat group is
// compiled again on every pass, so each pass has events of its own; a part
// replayed with "R" plays the same compiled notes again, so a map stores
// each compiled note once and gives an event for each hearing (noteEvent,
// forEachNoteEvent).
// Every hearing of a note carries the text range that wrote it.

// A place in the converted text.
struct TextPoint {
    std::uint32_t byte = 0;    // offset from the start of the text
    std::uint32_t line = 1;    // from 1: line breaks before it, plus 1
    std::uint32_t column = 1;  // from 1, in characters of its line: a well-formed
                               // UTF-8 character counts one, so does any other byte
};

// The text [from, to).
struct TextRange {
    TextPoint from;
    TextPoint to;
};

inline constexpr std::uint32_t noIndex = 0xFFFFFFFF;

// One header of the part list, in playing order; index 0 is the list head.
struct MapPart {
    std::uint32_t header = 0;  // arena offset of its header
    std::uint8_t id = 0;       // 0: none; for a reference, the id of the part it replays
    std::uint8_t tempo = 0;
    std::uint8_t tempoUnit = 0;
    std::array<std::uint8_t, 5> waves{};  // waveform 0..4 of each output slot
    std::uint32_t wordsPerTick = 0;       // frameWords of a one-tick frame of this part
    std::uint64_t start = 0;              // first word
    std::uint64_t words = 0;              // how long it sounds; 0 for an empty part
    std::uint64_t ticks = 0;
    std::uint32_t number = 0;           // 1, 2, ... among the parts that sound; 0 if it is silent
    std::uint32_t frameList = noIndex;  // its frames (MapFrameList), none when empty
    std::uint32_t owner = 0;            // the part whose own frames it plays: itself, or
                                        // for a reference ("R") the part it replays
    TextRange text;                     // from its first token (its "P" or "R") to its last one
    // Bit s: the note that output slot s starts this part with goes on with
    // the sound the last part that sounds before it ended with.
    std::uint8_t joinedSlots = 0;
};

// One frame list that the compiler wrote: a part's own frames, or the ones
// written after an "R" that no part plays.
struct MapFrameList {
    std::uint32_t offset = 0;  // arena offset of its first frame
    std::uint64_t ticks = 0;
    std::uint32_t firstMeasure = 0;  // its measures, [first, end) in measures()
    std::uint32_t endMeasure = 0;
    std::uint32_t firstNote = 0;  // its notes, [first, end) in notes()
    std::uint32_t endNote = 0;
};

// One measure as compiled: a flush of the voice buffers that wrote frames
// (a bar line with no note before it writes none and is no measure).
struct MapMeasure {
    std::uint32_t frameList = 0;
    std::uint32_t startTick = 0;  // in its frame list
    std::uint32_t ticks = 0;
    std::uint32_t firstFrame = 0;  // arena offsets of its frames, [first, end)
    std::uint32_t endFrame = 0;
    std::uint32_t firstNote = 0;  // its notes, [first, end) in notes()
    std::uint32_t endNote = 0;
    std::uint32_t label = noIndex;  // the label of its bar line, in labels()
    // From its first token to the end of its bar line ("M" included), or to
    // its last token before a part boundary or the end of the text. Labels,
    // part ids, spaces and comments between measures belong to none. When the
    // reader jumped back in the middle of it (a repeat group closed there), it
    // starts at the first token read after the jump.
    TextRange text;
};

// One compiled note (see the top for what one note is).
struct MapNote {
    TextRange text;               // the note token, marks and articulation included
    std::uint32_t startTick = 0;  // in its frame list
    std::uint32_t measure = 0;    // in measures()
    std::uint16_t ticks = 0;
    std::uint8_t voice = 0;  // 0..4 (the score's V1..V5)
    std::uint8_t slot = 0;   // output slot 0..4 (0 and 1 left, 2..4 right)
    std::uint8_t pitch = 0;  // pitch index: 1..72 tempered (the semitone), 73..88 fixed
    // It goes on with the sound of the note before it in its slot, in its
    // frame list (see the top).
    bool continues = false;
};

// A bar line's label: what follows "M" up to a space or line end, when that
// bar line ends a measure (one with no note before it is no measure, and its
// label is not kept: so the map stays within what the arena can hold). Read
// again on every pass of a repeat group, it is listed on every pass.
struct MapLabel {
    std::uint32_t measure = 0;  // the measure its bar line ends
    std::uint32_t nameAt = 0;   // its bytes, in labelName()
    std::uint32_t nameSize = 0;
    TextRange text;
};

// "R" and its id: `part` plays the frames of `target` again.
struct MapReference {
    std::uint8_t id = 0;
    std::uint32_t target = 0;  // the part found by the id, in parts()
    std::uint32_t part = 0;    // the reference itself, in parts()
    TextRange text;            // "R" and the two digits
};

// One sounding of a note: a MapNote in one hearing of its frame list.
struct NoteEvent {
    std::uint8_t voice = 0;
    std::uint8_t slot = 0;
    std::uint8_t pitch = 0;
    std::uint8_t wave = 0;      // the waveform its slot has in that part
    std::uint32_t part = 0;     // the hearing: a part in parts()
    std::uint32_t measure = 0;  // in measures()
    std::uint64_t start = 0;    // first word
    std::uint32_t words = 0;
    TextRange text;
    // It goes on with the sound of the event before it in its slot: no new
    // note is heard at `start` (see the top).
    bool continues = false;
};

class ScoreMapBuilder;

class ScoreMap {
public:
    // How long the song sounds, in words: what the mixer renders.
    std::uint64_t totalWords() const { return totalWords_; }

    const std::vector<MapPart>& parts() const { return parts_; }

    const std::vector<MapFrameList>& frameLists() const { return frameLists_; }

    // In the order compiled.
    const std::vector<MapMeasure>& measures() const { return measures_; }

    // By frame list, within one by start tick, then voice.
    const std::vector<MapNote>& notes() const { return notes_; }

    const std::vector<MapLabel>& labels() const { return labels_; }

    // A label's bytes.
    std::string_view labelName(const MapLabel& label) const {
        return std::string_view(labelBytes_).substr(label.nameAt, label.nameSize);
    }

    const std::vector<MapReference>& references() const { return references_; }

    // The measures and notes a part plays (empty for an empty part).
    std::span<const MapMeasure> measuresOf(const MapPart& part) const;
    std::span<const MapNote> notesOf(const MapPart& part) const;

    // The first word of a measure, or of a note, in a hearing `part`.
    std::uint64_t startOf(const MapPart& part, const MapMeasure& measure) const {
        return part.start + std::uint64_t{measure.startTick} * part.wordsPerTick;
    }

    // `note`, one of notesOf(parts()[part]), as it sounds in that part.
    NoteEvent noteEvent(std::uint32_t part, const MapNote& note) const;

    // Every note event in playing order (part by part, within a part by start
    // word, then voice): calls `use(const NoteEvent&)` for each. Nothing is
    // stored for them.
    template <typename Use>
    void forEachNoteEvent(Use&& use) const {
        for (std::uint32_t p = 0; p < parts_.size(); ++p) {
            for (const MapNote& note : notesOf(parts_[p])) {
                use(noteEvent(p, note));
            }
        }
    }

    std::uint64_t noteEventCount() const;

    // Bytes the map holds, its own record included.
    std::size_t memoryBytes() const;

private:
    friend class ScoreMapBuilder;

    std::uint64_t totalWords_ = 0;
    std::vector<MapPart> parts_;
    std::vector<MapFrameList> frameLists_;
    std::vector<MapMeasure> measures_;
    std::vector<MapNote> notes_;
    std::vector<MapLabel> labels_;
    std::string labelBytes_;
    std::vector<MapReference> references_;
};

// The name of a pitch index: "C1" to "B6" for the tempered semitones 1 to 72
// (A4 = 46), "fix73" to "fix88" for the fixed pitches, "-" for 0 (silence).
std::string pitchName(std::uint8_t pitch);

// The frequency the oscillator plays a pitch index at, in Hz: its phase
// increment x 11025 / 65536, exact in a double (A4 is 439.92 Hz, C4
// 261.60 Hz). For a noise waveform it is the rate at which its 256-point
// cycle repeats. 0 for silence.
double pitchFrequency(std::uint8_t pitch);

}  // namespace quintora
