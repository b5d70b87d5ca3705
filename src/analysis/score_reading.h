#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compile_observer.h"
#include "compiler/score_map.h"

namespace quintora {

// A token as the compiler read it: a command with its arguments, or a note.
// Offsets are in the converted text. The bytes come after the offsets, so
// that a token takes 24 bytes, not 32: a long score holds 150,000 of them.
struct ReadToken {
    TextBytes text;
    std::uint8_t first = 0;  // its command letter, or the note's first byte
    std::uint8_t voice = 0;  // the voice selected after it, 0..4
};

// A trap the reference warns about, found in one compilation. Offsets are in
// the converted text.
struct ScoreWarning {
    int code = 0;  // shown as "W<code>"
    TextBytes text;
    std::string message;  // what happens
    std::string hint;     // what to write instead
};

// Follows one compilation (an observer that rides along with the score map's
// builder) and keeps what an editor needs beyond the map: every token once
// (the first pass of a repeat group), and the warnings. It learns what a
// token is only from what the compiler tells it; it reads no grammar of its
// own, only the bytes of a label or an argument the compiler pointed at.
class ScoreReading final : public CompileObserver {
public:
    // Keeps the first `maxWarnings` warnings found; the rest are counted.
    explicit ScoreReading(std::span<const std::uint8_t> scoreText,
                          std::size_t maxWarnings = SIZE_MAX);

    const std::vector<ReadToken>& tokens() const { return tokens_; }

    const std::vector<ScoreWarning>& warnings() const { return warnings_; }

    // The tokens and the warnings handed over, once the compilation is done.
    std::vector<ReadToken> takeTokens() { return std::move(tokens_); }

    std::vector<ScoreWarning> takeWarnings() { return std::move(warnings_); }

    // The warnings found past the ones kept, and the place of the first.
    std::size_t warningsLeftOut() const { return leftOut_; }

    TextBytes firstLeftOut() const { return firstLeftOut_; }

    // The warnings that need the whole compilation: equal notes that sound
    // as one. Called once, with the map of the same compilation.
    void mapBuilt(const ScoreMap& map);

    void partOpened(std::size_t at) override;
    void measureOpened(std::size_t at) override;
    void repeatOpened(std::size_t at) override;
    void readJumped(std::size_t to) override;
    void noteRead(std::uint8_t voice, std::span<const NoteEntry> entries, TextBytes text) override;
    void measureBuilt(const FlushedMeasure& measure) override;
    void labelRead(TextBytes text) override;
    void partClosed(std::uint32_t header, std::size_t textEnd) override;
    void referenceRead(TextBytes text, std::uint8_t id, std::uint32_t target) override;
    void tokenRead(std::uint8_t first, TextBytes text, std::uint8_t voice) override;

private:
    void warn(int code, TextBytes text, std::string message, std::string hint);
    void barLine();
    // The length letter in effect as written, with its ":" and dots.
    std::string lengthWritten() const;
    // The `index`th byte of a token's argument, line breaks skipped; 0 past it.
    std::uint8_t argumentByte(TextBytes token, std::size_t index) const;

    std::span<const std::uint8_t> text_;
    std::vector<ReadToken> tokens_;
    std::vector<ScoreWarning> warnings_;
    std::size_t maxWarnings_;
    std::size_t leftOut_ = 0;
    TextBytes firstLeftOut_;
    // Each place warns once, whatever the passes: a place can come round
    // again only after the read jumped back, so the places are kept from the
    // first jump on (a score without repeats keeps none). Before it, those
    // of the warnings left out wait here, the kept ones being in warnings_:
    // each as its place shifted up by 4 bits and its code (below 16).
    bool jumped_ = false;
    std::set<std::pair<int, std::size_t>> warned_;
    std::vector<std::uint64_t> leftOutPlaces_;

    bool lengthEverSet_ = false;
    TextBytes lengthToken_;  // the length letter in effect, with its ":" and dots
    bool lengthWarned_ = false;
    bool afterReference_ = false;  // since an "R", before the next part
    bool partHasNotes_ = false;    // the part being read has a note or rest
    bool repeatOpen_ = false;      // a "(" is waiting for its ")"
    bool voiceChosen_ = false;     // a "V" chose the voice in this measure
    bool voiceHasLength_ = false;  // a length letter since that "V"
    bool voiceHasNote_ = false;    // a note or rest since that "V"
    bool keyPending_ = false;      // a "K" in this measure
    TextBytes keyToken_;
    std::array<TextBytes, 5> waveDefinitions_{};  // the latest "J" of each waveform
};

}  // namespace quintora
