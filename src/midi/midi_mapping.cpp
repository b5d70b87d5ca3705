#include "midi/midi_mapping.h"

#include <array>

namespace quintora {

namespace {

// A harmonic waveform by its letter A..E: organ-like timbres of a few
// harmonics each.
constexpr std::array<std::uint8_t, waveCount> wavePrograms{
    0,   // A: Acoustic Grand Piano
    16,  // B: Drawbar Organ
    71,  // C: Clarinet
    73,  // D: Flute
    68,  // E: Oboe
};

// A noise waveform: the octave of its rate picks the drum, low to high.
constexpr std::array<std::uint8_t, 6> noiseKeys{
    35,  // C1..B1: Acoustic Bass Drum
    36,  // C2..B2: Bass Drum 1
    38,  // C3..B3: Acoustic Snare
    40,  // C4..B4: Electric Snare
    42,  // C5..B5: Closed Hi-Hat
    46,  // C6..B6: Open Hi-Hat
};

// The sixteen fixed pitches, low to high.
constexpr std::array<std::uint8_t, 16> fixedKeys{
    35, 36, 41, 43, 45, 47, 48, 50, 37, 38, 40, 39, 42, 44, 46, 49,
};

constexpr std::uint8_t firstFixedPitch = 73;
constexpr std::uint8_t harmonicForm = 1;

}  // namespace

MidiVoiceNote midiVoiceNote(std::uint8_t voice, std::uint8_t slot, std::uint8_t pitch,
                            std::uint8_t wave, const WaveDefinition& definition) {
    MidiVoiceNote note;
    // Level 0..15 spread over 1..127: velocity 0 would be a note off.
    note.velocity = static_cast<std::uint8_t>(1 + (definition[9] & 15) * 126 / 15);
    note.pan = slot < 2 ? 0 : 127;
    note.program = wavePrograms[wave % waveCount];
    if (pitch >= firstFixedPitch) {
        note.channel = percussionChannel;
        note.key = fixedKeys[(pitch - firstFixedPitch) % fixedKeys.size()];
    } else if (definition[0] != harmonicForm) {
        note.channel = percussionChannel;
        note.key = noiseKeys[((pitch == 0 ? 1 : pitch) - 1) / 12 % noiseKeys.size()];
    } else {
        note.channel = voice;
        note.key = static_cast<std::uint8_t>(pitch + 23);  // pitch 1 = C1 = note 24
    }
    return note;
}

}  // namespace quintora
