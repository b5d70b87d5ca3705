#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "compiler/compile_observer.h"
#include "compiler/score_map.h"
#include "score/compiled_score.h"

namespace quintora {

// Builds the ScoreMap of one compilation as its observer: attach it to the
// Compilation before run(), call finish() after run() returned. It reads the
// text it is given (the compilation's own) and the arena the compilation
// writes, and nothing else of the compiler. After a CompileError it is of
// no use.
class ScoreMapBuilder final : public CompileObserver {
public:
    ScoreMapBuilder(std::span<const std::uint8_t> scoreText, const ScoreArena& arena);

    // Times the parts (the tempo of a part is known only once it is closed),
    // finds the notes that go on from one part into the next, and hands the
    // map over. `waves`: the score's waveform definitions, as compiled.
    ScoreMap finish(const WaveDefinitions& waves);

    void partOpened(std::size_t at) override;
    void measureOpened(std::size_t at) override;
    void repeatOpened(std::size_t at) override;
    void readJumped(std::size_t to) override;
    void noteRead(std::uint8_t voice, std::span<const NoteEntry> entries, TextBytes text) override;
    void measureBuilt(const FlushedMeasure& measure) override;
    void labelRead(TextBytes text) override;
    void partClosed(std::uint32_t header, std::size_t textEnd) override;
    void referenceRead(TextBytes text, std::uint8_t id, std::uint32_t target) override;

private:
    // One entry of a voice since the last flush.
    struct Pending {
        TextRange text;
        std::uint8_t ticks = 0;
        bool sounds = false;
    };

    TextPoint resolve(std::size_t at);
    std::uint32_t listAt(std::uint32_t offset);
    std::uint32_t partOfHeader(std::uint32_t header) const;

    std::span<const std::uint8_t> text_;
    const ScoreArena& arena_;
    ScoreMap map_;

    // As many as a voice buffer holds between two flushes.
    struct VoicePending {
        std::array<Pending, voiceBufferEntries> entries;
        std::size_t count = 0;
    };

    std::array<VoicePending, voiceCount> pending_;
    std::array<std::uint32_t, voiceCount> sounding_{};  // per voice: its note being held
    // Per output slot: its latest note in the frame list of slotList_.
    std::array<std::uint32_t, voiceCount> slotNote_{};
    std::uint32_t slotList_ = noIndex;
    // The place resolved last and the start of its line, and the same for the
    // latest "(", with their offsets in full (the points keep 32 bits).
    TextPoint cursor_;
    TextPoint lineStart_;
    TextPoint repeatPoint_;
    TextPoint repeatLine_;
    std::size_t cursorByte_ = 0;
    std::size_t lineStartByte_ = 0;
    std::size_t repeatByte_ = 0;
    std::size_t repeatLineByte_ = 0;
    TextPoint partFrom_;
    TextPoint measureFrom_;
    std::uint32_t lastMeasure_ = noIndex;  // the measure of the latest flush, none if empty
};

// A compiled score with its map, from the one compilation.
struct MappedScore {
    std::unique_ptr<CompiledScore> score;
    std::unique_ptr<ScoreMap> map;
};

// Compiles a score text as compileScore does and builds its map on the way;
// `also`, when given, is told all the observer is told, after the map's
// builder. Throws CompileError at the first fault, or std::bad_alloc.
MappedScore compileScoreWithMap(std::span<const std::uint8_t> scoreText,
                                CompileObserver* also = nullptr);

}  // namespace quintora
